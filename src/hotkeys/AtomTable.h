#pragma once
// The program's table of named atoms: each name gets a 16-bit id that stays the
// same while the name is in the table. Adding a name again raises its reference
// count; the name leaves the table when its count drops to zero.
#include <QString>

#include <cstdint>
#include <map>

class AtomTable {
public:
    // Ids are handed out from this value upwards, as string atoms are.
    static constexpr uint16_t FirstAtom = 0xC000;

    // The atom of the name (added, or its count raised); 0 for an empty name or a full table.
    uint16_t add(const QString& name);
    // Lowers the atom's count; an unknown atom is ignored.
    void remove(uint16_t atom);
    // 0 when the name is not in the table.
    uint16_t find(const QString& name) const;
    int referenceCount(uint16_t atom) const;

private:
    struct Entry {
        QString name;
        int references = 0;
    };
    std::map<uint16_t, Entry> atoms_;
};
