// The per-window state of a control class, kept beside the window table (not in window words, so
// that a program subclassing a control may use the words itself) and released on WM_DESTROY.
#pragma once

#include <memory>
#include <unordered_map>

#include "pm/core/types.h"

namespace pm {

template <class State>
class ControlStates {
  public:
    State* find(HWND hwnd) {
        auto it = states_.find(hwnd);
        return it == states_.end() ? nullptr : it->second.get();
    }
    State& create(HWND hwnd) {
        auto& slot = states_[hwnd];
        slot = std::make_unique<State>();
        return *slot;
    }
    void destroy(HWND hwnd) { states_.erase(hwnd); }

  private:
    std::unordered_map<HWND, std::unique_ptr<State>> states_;
};

}  // namespace pm
