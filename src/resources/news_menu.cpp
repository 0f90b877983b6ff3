/*
 * Describes the menu bar as nested data: pop-ups, each with a title and its items, and items that
 * pair a text with a command number. No handler is named here; choosing an item is known to the
 * rest of the program only by its Command value, so texts can be reworded or items moved within a
 * pop-up without touching the code that carries out the command. Whether an item is grayed is not
 * described here either.
 */
#include "resources/program_resources.h"

#include "resources/command_ids.h"

namespace {

// An item left at its defaults, with no text or command given, marks a dividing line between
// groups of items. It is an object at namespace scope, so newsMenu() should run only after static
// initialisation, as it may not be built before then.
const MenuItemResource Separator {};

} // namespace

// The one menu of the program, shared by the frame and both reader windows.
// The Window pop-up also lists the children.
MenuResource newsMenu()
{
    // The order of the pop-ups matters: counted from 0, Window is number 6, the value of
    // MainFrame::ChildMenuPosition, so a pop-up put in before it needs that constant changed too.
    // Access letters are unique within each pop-up and along the bar, which is why Printer Setup
    // is marked on its i when Print has the P. The part of a text after the tab shows a shortcut,
    // as in ^U for Unread 20; when changing one, keep it in step with the table from
    // frameAccelerators().
    return {
        "NEWS_MENU",
        {
            { "&File",
                {
                    { "&Setup...", Command::Setup },
                    { "&Network Setup...", Command::NetworkSetup },
                    Separator,
                    { "&Reconnect", Command::Reconnect },
                    { "F&etch mail", Command::FetchMail },
                    Separator,
                    { "&Print", Command::Print },
                    { "Pr&inter Setup...", Command::PrinterSetup },
                    Separator,
                    { "Sa&ve settings", Command::SaveSettings },
                    { "E&xit", Command::Exit },
                } },
            { "&Edit", { { "&Copy", Command::Copy } } },
            { "&Special",
                {
                    { "&Zap all subscribed groups", Command::ZapAll },
                    { "&Discard Unsubscribed groups", Command::DiscardUnsubscribed },
                    Separator,
                    { "&Insert Folder", Command::InsertFolder },
                    { "D&elete folder", Command::DeleteFolder },
                    Separator,
                    { "&Font...", Command::Font },
                } },
            { "&Group",
                {
                    { "&Read all", Command::ReadAll },
                    { "Unread &all", Command::UnreadAll },
                    { "&Unread 20\t^U", Command::UnreadTwenty },
                    { "Unread &10", Command::UnreadTen },
                    Separator,
                    { "&Subscribe", Command::Subscribe },
                    { "U&nsubscribe", Command::Unsubscribe },
                    { "&Catch up", Command::CatchUp },
                } },
            { "&Article",
                {
                    { "&Reply\t^R", Command::Reply },
                    { "&Mail\t^M", Command::Mail },
                    { "F&orward", Command::Forward },
                    Separator,
                    { "&Post\t^P", Command::Post },
                    { "&Follow\t^F", Command::Follow },
                    { "&Cancel", Command::CancelArticle },
                    Separator,
                    { "&Toggle\t^T", Command::Toggle },
                    { "S&kip\t^S", Command::Skip },
                    Separator,
                    { "&Save to file", Command::SaveToFile },
                    { "&Append to file", Command::AppendToFile },
                    { "Save attac&hments", Command::SaveAttachments },
                    { "&Delete Article", Command::DeleteArticle },
                    { "Mo&ve Article to folder\t^V", Command::MoveArticle },
                    Separator,
                    { "&Ignore thread", Command::IgnoreThread },
                    { "&Watch thread", Command::WatchThread },
                    { "Kill a&uthor...", Command::KillAuthor },
                    { "Score su&bject...", Command::ScoreSubject },
                } },
            { "&View",
                {
                    { "&Full headers", Command::FullHeaders },
                    { "&Word wrap", Command::WordWrap },
                    { "&Rot 13", Command::Rot13 },
                    { "Threads by R&eferences", Command::ThreadsByReferences },
                } },
            { "&Window",
                {
                    { "&Tile", Command::Tile },
                    { "&Cascade", Command::Cascade },
                } },
            { "&Help",
                {
                    { "&Index\tF1", Command::HelpIndex },
                    { "&Keyboard", Command::HelpKeyboard },
                    { "&Commands", Command::HelpCommands },
                    { "&Procedures", Command::HelpProcedures },
                    { "&Using help", Command::HelpUsingHelp },
                    Separator,
                    { "&About Corvane...", Command::About },
                } },
        },
    };
}
