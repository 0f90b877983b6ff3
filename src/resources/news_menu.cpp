/*
 * Builds the program's whole menu bar as nested data: eight pop-ups, each a title and a list of
 * text and command pairs, handed to installProgramResources. An entry carries only its number;
 * what the command does is decided by the windows that receive it. The numbers are tied to that
 * code, so an entry can be moved or reworded, but changing its number cuts it off from its
 * handler.
 */
#include "resources/program_resources.h"

// The one menu of the program, shared by the frame and both reader windows.
// Commands group by pop-up: 1xx File, 2xx Edit, 3xx Special, 4xx Group,
// 5xx Article, 6xx View, 9xx Help; the Window pop-up lists the children.
MenuResource newsMenu()
{
    // The text after \t is only a hint: ^U beside Unread 20 does not create the key, which
    // accelerators1 defines with a number of its own (1100, not 403), so change both together. The
    // letter after & is the mnemonic and differs within each pop-up: Save settings uses v, since S
    // belongs to Setup. The order here is not that of the numbers, as File shows with 106 right
    // after 101.
    return {
        "NEWS_MENU",
        {
            { "&File",
                {
                    { "&Setup...", 101 },
                    { "&Network Setup...", 106 },
                    { "", 0 },
                    { "&Reconnect", 102 },
                    { "F&etch mail", 105 },
                    { "", 0 },
                    { "&Print", 107 },
                    { "Pr&inter Setup...", 108 },
                    { "", 0 },
                    { "Sa&ve settings", 104 },
                    { "E&xit", 103 },
                } },
            { "&Edit", { { "&Copy", 201 } } },
            { "&Special",
                {
                    { "&Zap all subscribed groups", 301 },
                    { "&Discard Unsubscribed groups", 303 },
                    { "", 0 },
                    { "&Insert Folder", 304 },
                    { "D&elete folder", 305 },
                    { "", 0 },
                    { "&Font...", 302 },
                } },
            { "&Group",
                {
                    { "&Read all", 401 },
                    { "Unread &all", 402 },
                    { "&Unread 20\t^U", 403 },
                    { "Unread &10", 404 },
                    { "", 0 },
                    { "&Subscribe", 405 },
                    { "U&nsubscribe", 406 },
                    { "&Catch up", 407 },
                } },
            { "&Article",
                {
                    { "&Reply\t^R", 501 },
                    { "&Mail\t^M", 502 },
                    { "F&orward", 503 },
                    { "", 0 },
                    { "&Post\t^P", 504 },
                    { "&Follow\t^F", 505 },
                    { "&Cancel", 506 },
                    { "", 0 },
                    { "&Toggle\t^T", 507 },
                    { "S&kip\t^S", 508 },
                    { "", 0 },
                    { "&Save to file", 509 },
                    { "&Append to file", 510 },
                    { "&Delete Article", 512 },
                    { "Mo&ve Article to folder\t^V", 513 },
                } },
            { "&View",
                {
                    { "&Full headers", 601 },
                    { "&Word wrap", 602 },
                    { "&Rot 13", 603 },
                    { "Threads by R&eferences", 604 },
                } },
            { "&Window",
                {
                    { "&Tile", 24336 },
                    { "&Cascade", 24337 },
                } },
            { "&Help",
                {
                    { "&Index\tF1", 901 },
                    { "&Keyboard", 902 },
                    { "&Commands", 903 },
                    { "&Procedures", 904 },
                    { "&Using help", 905 },
                    { "", 0 },
                    { "&About Corvane...", 999 },
                } },
        },
    };
}
