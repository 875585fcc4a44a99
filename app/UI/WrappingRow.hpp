#pragma once
// Children side by side at their natural sizes, in order, going on to a new
// line wherever the next one would pass the width it is given; never
// narrower than its widest child. For rows of small marks (colour
// swatches) that must fit a narrow side panel. Tab walks the children in
// order, as in a box. Main thread only.

#include <gtkmm/widget.h>

namespace vellquin {

class WrappingRow : public Gtk::Widget {
public:
    // `spacing` between children on a line, `lineSpacing` between lines.
    WrappingRow(int spacing, int lineSpacing);
    ~WrappingRow() override;

    // Takes the child (managed or not) at the end.
    void append(Gtk::Widget& child);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // Lays the children out in `width` (unbounded when negative): calls
    // `place` with each child's box when given; answers the height.
    template <typename Place>
    int layOut(int width, Place place) const;

    int spacing_;
    int lineSpacing_;
};

} // namespace vellquin
