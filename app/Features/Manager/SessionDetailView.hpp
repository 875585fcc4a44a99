#pragma once
// The middle pane for a browsing account: how many shortcuts use it and how
// many sites left something in it, its mark colour, and the buttons that
// empty its website data or delete it, each behind a question.
//
// The usage is counted once per change of the store (the changes of one
// turn counted together), not per drawing. The site count is asked when an
// account is shown, again when another one is, and again after its data
// was cleared; until it arrives the line reads "Counting…", and an answer
// for an account no longer shown, or from before the clear, is dropped.
// An account that is gone shows only its header, "Session": nothing is
// counted for it and no button acts on it. Main thread only.

#include "Features/Manager/SessionQuestion.hpp"
#include "Library/Session.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class LibraryStore;

class SessionDetailView : public Gtk::ScrolledWindow {
public:
    // What the view asks of the app; each answer may come later.
    struct Operations {
        std::function<void(ID<Session>, std::function<void(std::optional<std::size_t>)>)> siteCount;
        std::function<void(ID<Session>, std::function<void()>)> clearData;
        std::function<void(ID<Session>)> deleteSession;
    };

    static constexpr const char* footnote =
        "The first is how many of your shortcuts open with this account; the second is how many sites have kept a "
        "login, a cookie or anything else in it. Every bar shares the account, so a shortcut keeps it wherever you "
        "move it, and shortcuts with no account of their own share the Default one.";
    static constexpr const char* markDescription =
        "The circle beside this account's name, and beside every shortcut signed in to it. One is chosen when the "
        "account is made; this is where it is changed.";
    static constexpr const char* buttonsFootnote =
        "Everything the sites left here goes, which signs you out of the ones you were signed in to. The account "
        "itself stays, and so do the shortcuts that use it.";

    // The store must outlive the view.
    SessionDetailView(ID<Session> sessionID, LibraryStore& store, Executor& executor, Operations operations);
    ~SessionDetailView() override;

    // How questions are asked; a dialog over the window unless replaced.
    AskSessionQuestion ask;

    // "1 shortcut", "N shortcuts", or why it cannot be counted.
    static std::string usageText(std::optional<std::int64_t> usage);
    // "Counting…", "None yet", "1 site", "N sites".
    static std::string holdsText(std::optional<std::size_t> sites);

    // Shows another account, counting its sites afresh.
    void showSession(ID<Session> sessionID);
    ID<Session> sessionID() const { return sessionID_; }
    std::optional<Session> session() const;
    const std::optional<std::size_t>& siteCount() const { return siteCount_; }

    // The buttons' actions: the question, then the operation.
    void clearData();
    void deleteSession();

    // The parts a test reads; null while the account is gone.
    Gtk::Label* usageLine() const { return usageLine_; }
    Gtk::Label* holdsLine() const { return holdsLine_; }
    Gtk::Button* clearButton() const { return clearButton_; }
    Gtk::Button* deleteButton() const { return deleteButton_; }
    Gtk::Label& header() { return header_; }
    // How often the usage was counted.
    std::size_t usageCounts() const { return usageCounts_; }

private:
    void rebuild();
    void countUsage();
    void scheduleUsage();
    void countSites();
    void showLines();

    LibraryStore& store_;
    Operations operations_;
    ID<Session> sessionID_;
    Gtk::Box content_;
    Gtk::Label header_;
    Gtk::Label* usageLine_ = nullptr;
    Gtk::Label* holdsLine_ = nullptr;
    Gtk::Button* clearButton_ = nullptr;
    Gtk::Button* deleteButton_ = nullptr;
    std::optional<std::int64_t> usage_;
    std::optional<std::size_t> siteCount_;
    // Raised for every count asked; an answer carrying another is late.
    std::uint64_t countGeneration_ = 0;
    std::size_t usageCounts_ = 0;
    Scheduled usagePending_;
    bool usageWaiting_ = false;
    // What the rows were last built for: rebuilt only when it changes.
    std::optional<Session> built_;
    bool everBuilt_ = false;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    Lifetime alive_;
};

} // namespace vellquin
