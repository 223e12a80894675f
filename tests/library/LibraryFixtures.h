#pragma once
// Fixtures shared by the image library's tests: image folders made of
// real files, the list's entries, and real pointer gestures through xdotool.
#include "app/widgets/ImageListWidget.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

namespace LibraryTest {

// Fills `dir` from a layout: "name=bytes" makes a file of that size (sparse, so
// large totals cost nothing), "name" an empty file, "name/" a folder.
inline void makeEntries(const QString& dir, const QStringList& layout) {
    for (const QString& item : layout) {
        if (item.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(dir).mkpath(item.chopped(1)));
            continue;
        }
        const QString name = item.section(QLatin1Char('='), 0, 0);
        const qint64 size = item.contains(QLatin1Char('=')) ? item.section(QLatin1Char('='), 1).toLongLong() : 0;
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(f.fileName()));
        QVERIFY(f.resize(size));
    }
}

inline QStringList entries(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

inline QStringList filesIn(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Moves the real pointer to a point of a widget.
inline void pointerTo(QWidget* widget, const QPoint& local) {
    const QPoint global = widget->mapToGlobal(local);
    QCOMPARE(TestSupport::xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}), 0);
    QTest::qWait(50);
}

// Moves the real pointer to a point of a widget and presses and releases a button there.
inline void clickAt(QWidget* widget, const QPoint& local, int button = 1, int repeat = 1) {
    pointerTo(widget, local);
    QStringList args{QStringLiteral("click")};
    if (repeat > 1)
        args << QStringLiteral("--repeat") << QString::number(repeat) << QStringLiteral("--delay") << QStringLiteral("80");
    args << QString::number(button);
    QCOMPARE(TestSupport::xdotool(args), 0);
}

inline void clickWidget(QWidget* widget, int button = 1) {
    clickAt(widget, widget->rect().center(), button);
}

// The centre of a list entry, in the list viewport's coordinates.
inline QPoint entryCentre(const QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

// Holds Shift on the X server until destroyed.
class ShiftHeld {
public:
    ShiftHeld() { TestSupport::xdotool({QStringLiteral("keydown"), QStringLiteral("shift")}); }
    ~ShiftHeld() { TestSupport::xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}); }
    ShiftHeld(const ShiftHeld&) = delete;
    ShiftHeld& operator=(const ShiftHeld&) = delete;
};

}  // namespace LibraryTest
