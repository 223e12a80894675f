#pragma once
#include <QString>
#include <QStringList>

// The order people expect of names: letter case ignored, runs of digits
// compared as numbers ("Windows9" before "Windows10"). Returns <0, 0 or >0.
// Runs of any length compare correctly (no overflow); leading zeros do not
// count ("a01" and "a1" are equal).
int logicalCompare(QStringView a, QStringView b);

// Sorts in place with logicalCompare; names that compare equal keep their order.
void sortLogically(QStringList& names);
