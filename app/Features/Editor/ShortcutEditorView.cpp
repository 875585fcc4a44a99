#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Icons/GlyphWidget.hpp"

#include "Features/Editor/AppTargetName.hpp"
#include "Features/Editor/IconPickerView.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Footnote.hpp"
#include "UI/ReadableText.hpp"
#include "UI/SettingRow.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/display.h>
#include <gdkmm/texture.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

namespace vellquin {

namespace {

using Section = ShortcutEditorRows::Section;

// A frame of rows, with room under the frame (the outer box) for the
// section's footnote.
struct FramedSection {
    Gtk::Box* outer = nullptr;
    Gtk::Box* rows = nullptr;
};

FramedSection framedSection(Gtk::Box& into) {
    auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    AccessibleNames::layout(*frame);
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    rows->set_margin_start(12);
    rows->set_margin_end(12);
    rows->set_margin_top(10);
    rows->set_margin_bottom(10);
    frame->set_child(*rows);
    outer->append(*frame);
    into.append(*outer);
    return {outer, rows};
}

// The outer box of a section made by framedSection, from its rows.
Gtk::Box& footnoteArea(Gtk::Box& rows) {
    return dynamic_cast<Gtk::Box&>(*rows.get_parent()->get_parent());
}

// Labels show names from outside: plain text, never markup or mnemonics.
void setPlain(Gtk::Label& label, const std::string& text) {
    label.set_use_markup(false);
    label.set_use_underline(false);
    const Glib::ustring shown = PlainText::forDisplay(text);
    if (label.get_text().raw() != shown.raw()) label.set_text(shown);
}

void setField(Gtk::Entry& entry, const std::string& text) {
    if (entry.get_text().raw() != text) entry.set_text(text);
}

void setPlaceholder(Gtk::Entry& entry, const std::string& text) {
    const Glib::ustring shown = PlainText::forDisplay(text);
    if (entry.get_placeholder_text().raw() != shown.raw()) entry.set_placeholder_text(shown);
}

void setShown(Gtk::Widget& widget, bool shown) {
    if (widget.get_visible() != shown) widget.set_visible(shown);
}

// The widget drawn for a glyph in a frame `frame` points square.
Gtk::Widget* glyphWidget(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame) {
    if (const std::string* text = glyph.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>();
        setPlain(*letters, *text);
        letters->set_size_request(frame, frame);
        return letters;
    }
    (void)icons;
    Gtk::Widget* image = GlyphWidget::image(*glyph.asImage(), frame - 4);
    if (!image) return Gtk::make_managed<Gtk::Label>();
    image->set_size_request(frame, frame);
    return image;
}

// What the icon preview draws from: everything but the name.
Shortcut glyphInputs(Shortcut shortcut) {
    shortcut.name.clear();
    return shortcut;
}

} // namespace

ShortcutEditorView::ShortcutEditorView(ShortcutDraft& draft, Environment environment, Inputs inputs, Parts parts)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 18), draft_(draft), environment_(std::move(environment)),
      inputs_(std::move(inputs)), parts_(std::move(parts)),
      titleJob_(environment_.executor, environment_.fetchTitle) {
    add_css_class("vellquin-editor");
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(16);
    set_margin_bottom(16);

    const Target::Kind kind = draft_.kind();
    if (kind != Target::Kind::divider) buildMain();
    if (inputs_.showsPlacement) buildMenuBar();
    buildKind();
    if (kind == Target::Kind::url && parts_.browsingRows) {
        browsingRows_ = parts_.browsingRows(*this);
        if (browsingRows_) {
            Gtk::Box& box = section(Section::browsing);
            box.append(*browsingRows_);
        }
    }
    if (inputs_.onRemove) buildRemove();

    if (kind == Target::Kind::url) {
        Glib::RefPtr<Gdk::Clipboard> clipboard = environment_.clipboard;
        if (!clipboard) {
            if (auto display = Gdk::Display::get_default()) clipboard = display->get_clipboard();
        }
        if (clipboard) {
            copied_ = std::make_unique<CopiedText>(clipboard);
            copiedChanged_ = copied_->changed().connect(sigc::mem_fun(*this, &ShortcutEditorView::refresh));
        }
    }
    draftChanged_ = draft_.changed().connect(sigc::mem_fun(*this, &ShortcutEditorView::refresh));
    refresh();
    if (kind == Target::Kind::url) {
        // Asked each time the field comes on screen.
        address_.signal_map().connect([this] {
            if (ShortcutEditorRows::focusesAddress(draft_)) address_.grab_focus();
        });
    } else if (kind == Target::Kind::group) {
        name_.signal_map().connect([this] {
            if (ShortcutEditorRows::focusesName(draft_)) name_.grab_focus();
        });
    }
}

void ShortcutEditorView::addSession(const Session& session) {
    for (Session& listed : inputs_.sessions) {
        if (listed.id == session.id) {
            listed = session;
            return;
        }
    }
    inputs_.sessions.push_back(session);
}

ShortcutEditorView::~ShortcutEditorView() {
    draftChanged_.disconnect();
    copiedChanged_.disconnect();
    titleJob_.cancel();
    if (iconPopover_.get_parent()) iconPopover_.unparent();
}

BrowsingDefaults ShortcutEditorView::browsing() const {
    return environment_.browsing ? environment_.browsing() : BrowsingDefaults::standard();
}

OpenMode ShortcutEditorView::resolvedMode() const { return ShortcutEditorRows::resolvedMode(draft_, browsing()); }

Gtk::Box& ShortcutEditorView::section(Section which) {
    for (auto& [kind, box] : sectionBoxes_) {
        if (kind == which) return *box;
    }
    Gtk::Box* rows = framedSection(*this).rows;
    sectionBoxes_.emplace_back(which, rows);
    return *rows;
}

Gtk::Box& ShortcutEditorView::labelledRow(Gtk::Box& into, const std::string& label, Gtk::Widget& value) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* title = Gtk::make_managed<Gtk::Label>();
    setPlain(*title, label);
    title->set_xalign(0);
    title->set_size_request(90, -1);
    row->append(*title);
    value.set_hexpand(true);
    row->append(value);
    into.append(*row);
    AccessibleNames::labelledBy(value, *title);
    return *row;
}

void ShortcutEditorView::buildMain() {
    Gtk::Box& main = section(Section::main);
    if (draft_.kind() == Target::Kind::url) buildAddressRows(main);

    // Name.
    auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    nameRow->set_valign(Gtk::Align::CENTER);
    name_.set_hexpand(true);
    name_.signal_changed().connect([this] {
        if (!updating_) draft_.setName(name_.get_text().raw());
    });
    nameRow->append(name_);
    clear_.set_has_frame(false);
    clear_.add_css_class("flat");
    auto* xmark = Gtk::make_managed<SymbolImage>("xmark.circle.fill", 14, 16);
    xmark->add_css_class("dim-label");
    clear_.set_child(*xmark);
    AccessibleNames::tooltip(clear_, "Clear it, and take the name from the page again");
    clear_.signal_clicked().connect([this] {
        // Taking the name from the page again asks for it again.
        if (personEdited_) titleJob_.forget();
        draft_.clearName();
    });
    nameRow->append(clear_);
    AccessibleNames::iconButton(clear_, "Clear Name");
    AccessibleNames::name(name_, "Name");
    labelledRow(main, "Name", *nameRow);

    // Icon.
    iconButton_.set_has_frame(false);
    iconButton_.add_css_class("vellquin-icon-button");
    iconButton_.set_halign(Gtk::Align::START);
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    face->set_valign(Gtk::Align::CENTER);
    face->append(iconPreview_);
    auto* chevron = Gtk::make_managed<SymbolImage>("chevron.down", 8, 10);
    chevron->add_css_class("dim-label");
    face->append(*chevron);
    iconButton_.set_child(*face);
    iconPopover_.set_parent(iconButton_);
    iconPopover_.set_position(Gtk::PositionType::BOTTOM);
    Gtk::Widget* picker = parts_.iconPicker ? parts_.iconPicker(*this) : nullptr;
    if (!picker) picker = Gtk::make_managed<IconPickerView>(draft_, environment_.icons, environment_.executor);
    iconPopover_.set_child(*picker);
    AccessibleNames::name(iconPopover_, "Icon");
    iconButton_.signal_clicked().connect([this] { iconPopover_.popup(); });
    auto* iconValue = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    iconValue->append(iconButton_);
    labelledRow(main, "Icon", *iconValue);
    // A picture it waited for shows as soon as it arrives.
    environment_.icons.picturesArrived().connect(sigc::track_obj([this] {
        previewFor_.reset();
        refreshIcon();
    }, *this));
}

void ShortcutEditorView::buildAddressRows(Gtk::Box& into) {
    addressRows_.set_hexpand(true);
    auto* addressRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    addressLabel_.set_xalign(0);
    addressLabel_.set_size_request(90, -1);
    addressRow->append(addressLabel_);
    address_.set_hexpand(true);
    address_.signal_changed().connect([this] {
        if (!updating_) edited([this] { draft_.setAddress(address_.get_text().raw()); });
    });
    addressRow->append(address_);
    AccessibleNames::labelledBy(address_, addressLabel_);
    addressRows_.append(*addressRow);
    addressRows_.append(blanks_);

    savedAs_.set_xalign(0);
    savedAs_.set_single_line_mode(true);
    savedAs_.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    savedAs_.add_css_class("dim-label");
    savedAs_.add_css_class("vellquin-saved-as");
    savedAsRow_ = &labelledRow(addressRows_, "Saved as", savedAs_);

    auto* warning = Gtk::make_managed<SymbolImage>("exclamationmark.circle", 14, 16);
    warning->add_css_class("vellquin-not-kept");
    notKeptRow_.append(*warning);
    notKept_.set_xalign(0);
    notKept_.set_wrap(true);
    notKept_.add_css_class("vellquin-not-kept");
    notKeptRow_.append(notKept_);
    addressRows_.append(notKeptRow_);

    auto makeButtonRow = [this](Gtk::Box& row, Gtk::Label& label, Gtk::Button& button) {
        row.set_spacing(12);
        label.set_xalign(0);
        label.set_hexpand(true);
        label.set_wrap(true);
        row.append(label);
        row.append(button);
        addressRows_.append(row);
    };
    makeButtonRow(pasteRow_, pasteLabel_, pasteButton_);
    pasteButton_.signal_clicked().connect([this] {
        std::optional<URL> url = copiedURL();
        if (!url) return;
        const std::string text = url->text();
        // The app link it may give is not used; the web link is pasted
        // either way, once any panel is closed.
        environment_.resolver.resolving(*url, dynamic_cast<Gtk::Window*>(get_root()), [this, alive = alive_.token(), text](std::optional<URL>) {
            if (!alive) return;
            edited([this, &text] { draft_.paste(text); });
        });
    });
    makeButtonRow(pendingRow_, pendingLabel_, pendingButton_);
    pendingButton_.signal_clicked().connect([this] {
        std::optional<ShortcutEditorRows::PendingOffer> offer = ShortcutEditorRows::pendingOffer(draft_);
        if (!offer) return;
        environment_.resolver.gather(offer->requirement, dynamic_cast<Gtk::Window*>(get_root()), [this, alive = alive_.token()](bool) {
            if (alive) draft_.adopt();
        });
    });
    appLinkRow_.set_spacing(12);
    appLinkLabel_.set_xalign(0);
    appLinkLabel_.set_hexpand(true);
    appLinkRow_.append(appLinkLabel_);
    appLink_.set_valign(Gtk::Align::CENTER);
    appLink_.property_active().signal_changed().connect([this] {
        if (!updating_) draft_.setPrefersAppLink(appLink_.get_active());
    });
    appLinkRow_.append(appLink_);
    addressRows_.append(appLinkRow_);
    howToCopy_.set_margin_top(4);
    howToCopy_.set_margin_bottom(4);
    addressRows_.append(howToCopy_);
    into.append(addressRows_);
}

void ShortcutEditorView::buildMenuBar() {
    Gtk::Box& box = section(Section::menuBar);
    inMenuBar_.property_active().signal_changed().connect([this] {
        if (!updating_) draft_.setIsInMenuBar(inMenuBar_.get_active());
    });
    auto* row = Gtk::make_managed<SettingRow>("Show in panel", ShortcutEditorRows::menuBarDescription(draft_.kind()),
                                              inMenuBar_);
    box.append(*row);
}

void ShortcutEditorView::buildKind() {
    const Shortcut& shortcut = draft_.shortcut();
    switch (draft_.kind()) {
    case Target::Kind::app: {
        const AppTarget& app = *shortcut.target.appTarget();
        auto* value = Gtk::make_managed<ReadableText>();
        // The app by its name (for a stored id of another system's, the
        // app that opens in its place); where its entry lies is the tooltip.
        const AppTargetName opens = AppTargetName::of(app);
        const std::string& where = opens.where;
        setPlain(*value, opens.shown());
        AccessibleNames::tooltip(*value, PlainText::forDisplay(where));
        value->set_xalign(0);
        value->set_wrap(true);
        labelledRow(section(Section::kind), "App", *value);
        return;
    }
    case Target::Kind::file:
    case Target::Kind::folder: {
        Gtk::Box& box = section(Section::kind);
        auto* value = Gtk::make_managed<ReadableText>();
        setPlain(*value, shortcut.target.fileTarget()->bookmark.displayPath);
        value->set_xalign(0);
        value->set_wrap(true);
        labelledRow(box, std::string(title(draft_.kind())), *value);
        if (parts_.openWithPicker) {
            if (Gtk::Widget* picker = parts_.openWithPicker(*this)) box.append(*picker);
        }
        return;
    }
    case Target::Kind::url: {
        if (parts_.linkSection) {
            if (Gtk::Widget* link = parts_.linkSection(*this)) {
                section(Section::kind).append(*link);
                return;
            }
        }
        // Until the link section is placed here, its footnote stands alone.
        linkFootnote_ = Gtk::make_managed<Footnote>("");
        append(*linkFootnote_);
        return;
    }
    case Target::Kind::group: return;
    case Target::Kind::divider: buildDivider(); return;
    }
}

void ShortcutEditorView::buildDivider() {
    Gtk::Box& style = section(Section::kind);
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    segments->add_css_class("linked");
    segments->set_halign(Gtk::Align::START);
    line_.set_label("Line");
    heading_.set_label("Heading");
    heading_.set_group(line_);
    segments->append(line_);
    segments->append(heading_);
    auto pick = [this](bool heading) {
        if (updating_) return;
        Gtk::ToggleButton& button = heading ? heading_ : line_;
        if (!button.get_active()) return;
        ShortcutEditorRows::setDividerStyle(draft_, headingChosen_, heading);
        refresh();
    };
    line_.signal_toggled().connect([pick] { pick(false); });
    heading_.signal_toggled().connect([pick] { pick(true); });
    AccessibleNames::choice(line_);
    AccessibleNames::choice(heading_);
    labelledRow(style, "Style", *segments);
    headingField_.set_placeholder_text("Work");
    headingField_.signal_changed().connect([this] {
        if (!updating_) draft_.setName(headingField_.get_text().raw());
    });
    headingRow_ = &labelledRow(style, "Heading", headingField_);
    styleFootnote_ = Gtk::make_managed<Footnote>("");
    footnoteArea(style).append(*styleFootnote_);

    // Colour and opacity: a section of their own after the style.
    auto [outer, rows] = framedSection(*this);
    colours_ = Gtk::make_managed<ColourSwatches>([this] { return draft_.iconTint(); },
                                                 [this](ColourSwatches::Tint tint) { draft_.setIconTint(tint); },
                                                 "The colour around it");
    rows->append(*colours_);
    auto* opacityRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    opacityRow->set_valign(Gtk::Align::CENTER);
    opacity_.set_range(Shortcut::minimumOpacity, Shortcut::maximumOpacity);
    opacity_.set_draw_value(false);
    // Beside its title and value in the narrowest drawer.
    opacity_.set_size_request(100, -1);
    opacity_.signal_value_changed().connect([this] {
        if (!updating_) draft_.setIconOpacity(opacity_.get_value());
    });
    opacityRow->append(opacity_);
    opacityText_.set_size_request(34, -1);
    opacityText_.set_xalign(1);
    opacityText_.add_css_class("dim-label");
    opacityText_.add_css_class("vellquin-opacity");
    opacityRow->append(opacityText_);
    opacityRow->set_hexpand(false);
    auto& row = labelledRow(*rows, "Opacity", *opacityRow);
    opacityRow->set_hexpand(false);
    row.set_hexpand(true);
    colourFootnote_ = Gtk::make_managed<Footnote>("");
    outer->append(*colourFootnote_);
}

void ShortcutEditorView::buildRemove() {
    Gtk::Box& box = section(Section::remove);
    auto* button = Gtk::make_managed<Gtk::Button>(ShortcutEditorRows::removeTitle(draft_.kind()));
    button->add_css_class("destructive-action");
    button->set_halign(Gtk::Align::START);
    button->signal_clicked().connect([this] {
        if (inputs_.onRemove) inputs_.onRemove();
    });
    box.append(*button);
}

Gtk::Entry* ShortcutEditorView::blankField(const std::string& name) {
    for (auto& [blank, entry] : blankFields_) {
        if (blank == name) return entry;
    }
    return nullptr;
}

void ShortcutEditorView::rebuildBlanks() {
    const std::optional<DeepLinkTemplate>& linkTemplate = draft_.linkTemplate();
    if (blanksBuilt_ && linkTemplate == blanksFor_) return;
    blanksBuilt_ = true;
    blanksFor_ = linkTemplate;
    while (Gtk::Widget* child = blanks_.get_first_child()) blanks_.remove(*child);
    blankFields_.clear();
    if (!linkTemplate) return;
    for (const ShortcutEditorRows::BlankField& field : ShortcutEditorRows::blankFields(*linkTemplate)) {
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        setPlaceholder(*entry, field.name);
        AccessibleNames::name(*entry, field.name);
        entry->signal_changed().connect([this, entry, name = field.name] {
            if (updating_) return;
            edited([&] {
                DeepLinkTemplate::Values values = draft_.blanks();
                values[name] = entry->get_text().raw();
                draft_.setBlanks(std::move(values));
            });
        });
        labelledRow(blanks_, field.label, *entry);
        blankFields_.emplace_back(field.name, entry);
    }
}

void ShortcutEditorView::rebuildCopySteps(const std::vector<std::string>& steps) {
    while (Gtk::Widget* child = howToCopy_.get_first_child()) howToCopy_.remove(*child);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<small><b>Where the link is</b></small>");
    heading->set_xalign(0);
    heading->add_css_class("dim-label");
    howToCopy_.append(*heading);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        line->set_baseline_position(Gtk::BaselinePosition::TOP);
        auto* number = Gtk::make_managed<Gtk::Label>();
        std::string text = std::to_string(i + 1);
        text += ".";
        setPlain(*number, text);
        number->add_css_class("dim-label");
        number->add_css_class("vellquin-opacity");
        number->set_valign(Gtk::Align::BASELINE);
        auto* step = Gtk::make_managed<Gtk::Label>();
        setPlain(*step, steps[i]);
        step->set_xalign(0);
        step->set_wrap(true);
        step->set_hexpand(true);
        step->set_valign(Gtk::Align::BASELINE);
        step->add_css_class("dim-label");
        line->append(*number);
        line->append(*step);
        howToCopy_.append(*line);
    }
}

std::optional<URL> ShortcutEditorView::copiedURL() const {
    if (!copied_ || !copied_->text()) return std::nullopt;
    return ShortcutEditorRows::clipboardURL(*copied_->text());
}

void ShortcutEditorView::edited(const std::function<void()>& write) {
    personEdited_ = true;
    write();
    // An address set to what it was changes nothing, so nothing redrew.
    followTitle();
}

void ShortcutEditorView::followTitle() {
    if (draft_.kind() != Target::Kind::url) return;
    std::optional<URL> key = personEdited_ ? draft_.normalizedURL() : std::nullopt;
    titleJob_.follow(
        key, [this] { return ShortcutEditorRows::fetchesTitle(draft_); },
        [this](std::string title) { draft_.offerName(std::move(title)); });
}

void ShortcutEditorView::refreshAddress() {
    const std::optional<DeepLinkTemplate>& linkTemplate = draft_.linkTemplate();
    setPlain(addressLabel_, linkTemplate ? "Link" : "Address");
    setPlaceholder(address_, linkTemplate ? ShortcutEditorRows::linkPlaceholder(*linkTemplate)
                                          : ShortcutEditorRows::addressPlaceholder(draft_.appHint()));
    setField(address_, draft_.address());
    rebuildBlanks();
    for (auto& [name, entry] : blankFields_) {
        auto value = draft_.blanks().find(name);
        const std::string text = value == draft_.blanks().end() ? std::string() : value->second;
        setField(*entry, text);
    }
    std::optional<std::string> savedAs = ShortcutEditorRows::savedAs(draft_);
    setShown(*savedAsRow_, savedAs.has_value());
    if (savedAs) setPlain(savedAs_, *savedAs);

    std::optional<std::string> notKept = ShortcutEditorRows::notKept(draft_);
    setShown(notKeptRow_, notKept.has_value());
    if (notKept) setPlain(notKept_, *notKept);

    std::optional<ShortcutEditorRows::PasteOffer> paste = ShortcutEditorRows::pasteOffer(
        draft_, copiedURL(), [this](const URL& url) { return environment_.resolver.match(url); });
    setShown(pasteRow_, paste.has_value());
    if (paste) {
        setPlain(pasteLabel_, paste->label);
        if (pasteButton_.get_label().raw() != paste->button) pasteButton_.set_label(paste->button);
    }

    std::optional<ShortcutEditorRows::PendingOffer> pending = ShortcutEditorRows::pendingOffer(draft_);
    setShown(pendingRow_, pending.has_value());
    if (pending) {
        setPlain(pendingLabel_, pending->label);
        if (pendingButton_.get_label().raw() != pending->button) pendingButton_.set_label(pending->button);
    }

    std::optional<std::string> appLink = ShortcutEditorRows::appLinkTitle(draft_);
    setShown(appLinkRow_, appLink.has_value());
    if (appLink) {
        setPlain(appLinkLabel_, *appLink);
        if (appLink_.get_active() != draft_.prefersAppLink()) appLink_.set_active(draft_.prefersAppLink());
    }

    std::optional<std::vector<std::string>> steps = ShortcutEditorRows::copySteps(draft_);
    if (steps != stepsShown_) {
        stepsShown_ = steps;
        if (steps) rebuildCopySteps(*steps);
    }
    setShown(howToCopy_, steps.has_value());
}

void ShortcutEditorView::refreshIcon() {
    // The button says which icon is set, as a picker says its choice.
    std::string chosen = "Default";
    if (std::optional<IconOverride::Kind> kind = draft_.iconKind()) {
        switch (*kind) {
        case IconOverride::Kind::symbol: chosen = "Symbol " + draft_.iconText(); break;
        case IconOverride::Kind::emoji: chosen = draft_.iconText(); break;
        case IconOverride::Kind::image: chosen = "Picture"; break;
        }
    }
    AccessibleNames::picker(iconButton_, "Icon", chosen);
    Shortcut previewed = draft_.previewed();
    Shortcut inputs = glyphInputs(previewed);
    if (previewFor_ == inputs) return;
    previewFor_ = inputs;
    while (Gtk::Widget* child = iconPreview_.get_first_child()) iconPreview_.remove(*child);
    iconPreview_.append(*glyphWidget(environment_.icons, environment_.icons.glyph(previewed, 18), 22));
}

void ShortcutEditorView::refreshDivider() {
    const bool isHeading = ShortcutEditorRows::isHeading(draft_.shortcut(), headingChosen_);
    if (line_.get_active() == isHeading) line_.set_active(!isHeading);
    if (heading_.get_active() != isHeading) heading_.set_active(isHeading);
    setShown(*headingRow_, isHeading);
    setField(headingField_, draft_.name());
    styleFootnote_->set_text(ShortcutEditorRows::styleFootnote(isHeading));
    colourFootnote_->set_text(ShortcutEditorRows::colourFootnote(isHeading));
    colours_->refresh();
    if (opacity_.get_value() != draft_.iconOpacity()) opacity_.set_value(draft_.iconOpacity());
    setPlain(opacityText_, ShortcutDraft::opacityText(draft_.iconOpacity()));
}

void ShortcutEditorView::refresh() {
    if (updating_) return;
    updating_ = true;
    const Target::Kind kind = draft_.kind();
    const BrowsingDefaults defaults = browsing();
    shownSections_ = ShortcutEditorRows::sections(
        draft_, {inputs_.showsPlacement, static_cast<bool>(inputs_.onRemove), &defaults});
    if (kind != Target::Kind::divider) {
        if (kind == Target::Kind::url) refreshAddress();
        setField(name_, draft_.name());
        setPlaceholder(name_, ShortcutEditorRows::namePrompt(draft_));
        // Only a page has a name to take again.
        setShown(clear_, kind == Target::Kind::url && !draft_.name().empty());
        refreshIcon();
    }
    if (inputs_.showsPlacement && inMenuBar_.get_active() != draft_.isInMenuBar()) {
        inMenuBar_.set_active(draft_.isInMenuBar());
    }
    if (linkFootnote_) {
        std::optional<std::string> footnote = ShortcutEditorRows::addressFootnote(draft_);
        setShown(*linkFootnote_, footnote.has_value());
        if (footnote && linkFootnote_->get_text().raw() != *footnote) linkFootnote_->set_text(*footnote);
    }
    if (kind == Target::Kind::divider) refreshDivider();
    if (browsingRows_) {
        bool shows = false;
        for (Section shown : shownSections_) shows = shows || shown == Section::browsing;
        setShown(footnoteArea(section(Section::browsing)), shows);
    }
    updating_ = false;
    followTitle();
}

std::vector<std::string> ShortcutEditorView::shownTexts() const {
    std::vector<std::string> texts;
    std::function<void(const Gtk::Widget&)> walk = [&](const Gtk::Widget& widget) {
        if (!widget.get_visible()) return;
        if (const auto* label = dynamic_cast<const Gtk::Label*>(&widget)) {
            if (!label->get_text().empty()) texts.push_back(label->get_text().raw());
            return;
        }
        if (dynamic_cast<const Gtk::Entry*>(&widget)) return;
        for (const Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
            walk(*child);
        }
    };
    walk(*this);
    return texts;
}

} // namespace vellquin
