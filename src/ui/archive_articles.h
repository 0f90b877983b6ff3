#pragma once
// The news window's Archive command: the selected articles copied, with all
// their headers and without line wrapping, into the folder "News: " + group
// of the mail store, each as one message.
class ArchiveFolders;
class NewsWindow;

// The selected articles into the group's folder (or the one chosen when the
// user does not want it created). Asks, reports and shows as the command
// does; articles are neither marked read nor taken from the list.
void archiveSelectedArticles(NewsWindow& window, ArchiveFolders& folders);
