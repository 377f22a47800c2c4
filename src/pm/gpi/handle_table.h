#pragma once
// Handles of the graphics layer: slot index (low 16 bits) and generation (high 16 bits), so that a
// handle that was released never reaches a new object in the same slot.

#include "pm/core/types.h"

#include <memory>
#include <vector>

namespace pm {

template <typename T>
class HandleTable {
  public:
    ULONG add(std::unique_ptr<T> object) {
        std::size_t slot = 0;
        while (slot < slots_.size() && (slots_[slot].object || slots_[slot].generation == 0xFFFF)) ++slot;
        if (slot == slots_.size()) {
            if (slots_.size() >= 0xFFFF) return 0;
            slots_.emplace_back();
        }
        Slot& s = slots_[slot];
        ++s.generation;
        s.object = std::move(object);
        return (ULONG{s.generation} << 16) | static_cast<ULONG>(slot + 1);
    }
    T* find(ULONG handle) const {
        const std::size_t slot = (handle & 0xFFFFu);
        if (slot == 0 || slot > slots_.size()) return nullptr;
        const Slot& s = slots_[slot - 1];
        return s.generation == (handle >> 16) ? s.object.get() : nullptr;
    }
    bool remove(ULONG handle) {
        if (!find(handle)) return false;
        slots_[(handle & 0xFFFFu) - 1].object.reset();
        return true;
    }

  private:
    struct Slot {
        std::unique_ptr<T> object;
        USHORT generation = 0;
    };
    std::vector<Slot> slots_;
};

}  // namespace pm
