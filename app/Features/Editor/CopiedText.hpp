#pragma once
// The plain text on the desktop's clipboard, for the editor's paste row.
// GTK reads a clipboard asynchronously, so the text is read when this is
// made and again on each change of the clipboard, kept, and `changed()`
// tells the form to redraw. It is kept trimmed, and text over the editor's
// limit is not kept at all. The text is never logged. Main thread only.

#include <giomm/cancellable.h>
#include <gdkmm/clipboard.h>
#include <sigc++/sigc++.h>

#include <optional>
#include <string>

namespace vellquin {

class CopiedText : public sigc::trackable {
public:
    explicit CopiedText(Glib::RefPtr<Gdk::Clipboard> clipboard);
    ~CopiedText();
    CopiedText(const CopiedText&) = delete;
    CopiedText& operator=(const CopiedText&) = delete;

    const std::optional<std::string>& text() const { return text_; }
    sigc::signal<void()>& changed() { return changed_; }

private:
    void read();
    void store(std::optional<std::string> text);

    Glib::RefPtr<Gdk::Clipboard> clipboard_;
    Glib::RefPtr<Gio::Cancellable> reading_;
    std::optional<std::string> text_;
    sigc::signal<void()> changed_;
    sigc::connection watch_;
};

} // namespace vellquin
