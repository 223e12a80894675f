/*
 * Keeps reference-counted names in a map sorted by id: add and find search it by name, remove and
 * referenceCount by id, and each successful add takes one remove to undo.
 */
#include "hotkeys/AtomTable.h"

uint16_t AtomTable::add(const QString& name) {
    if (name.isEmpty())
        return 0;
    if (const uint16_t existing = find(name)) {
        ++atoms_[existing].references;
        return existing;
    }
    // The lowest free id, so that a name deleted and added again usually gets its old id back.
    uint32_t candidate = FirstAtom;
    // The map runs in ascending id order, so the first mismatch is a gap: with 0xC000 and 0xC002
    // held, candidate stops at 0xC001.
    for (const auto& [atom, entry] : atoms_) {
        if (atom != candidate)
            break;
        ++candidate;
    }
    // Being 32 bits wide, candidate can reach 0x10000 when all ids are taken, instead of wrapping
    // to 0.
    if (candidate > 0xFFFF)
        return 0;
    atoms_[uint16_t(candidate)] = Entry{name, 1};
    return uint16_t(candidate);
}

void AtomTable::remove(uint16_t atom) {
    const auto it = atoms_.find(atom);
    if (it == atoms_.end())
        return;
    if (--it->second.references <= 0)
        atoms_.erase(it);
}

uint16_t AtomTable::find(const QString& name) const {
    for (const auto& [atom, entry] : atoms_)
        if (entry.name == name)
            return atom;
    return 0;
}

int AtomTable::referenceCount(uint16_t atom) const {
    const auto it = atoms_.find(atom);
    return it == atoms_.end() ? 0 : it->second.references;
}
