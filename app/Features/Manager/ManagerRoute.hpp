#pragma once
// What the Manager window shows. Whoever wants the window to show something
// sets the route first and shows the window second; the sidebar sets it
// when the person picks a row, and the view follows it. Setting a value
// equal to the current one (none to none included) tells nobody. Main
// thread only.

#include "Features/Manager/ManagerSelection.hpp"
#include "Support/Observable.hpp"

#include <optional>

namespace vellquin {

class ManagerRoute {
public:
    const std::optional<ManagerSelection>& selection() const { return selection_.value(); }
    // True when the value changed and observers were told.
    bool setSelection(std::optional<ManagerSelection> selection) { return selection_.set(std::move(selection)); }
    sigc::signal<void()>& selectionChanged() { return selection_.changed(); }

private:
    Observable<std::optional<ManagerSelection>> selection_;
};

} // namespace vellquin
