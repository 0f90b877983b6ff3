#pragma once
// The files attached to a mail in its dialog: their paths, in the order
// attached, and the list box that shows each with its size.
#include <cstdint>
#include <string>
#include <vector>

class ListBox;

// "312 bytes", "12.5 KB", "20.0 MB": the size as the list shows it.
std::string attachmentSizeText(uintmax_t bytes);

class AttachmentList {
public:
    // `box` belongs to the dialog and outlives this list; it may be null.
    explicit AttachmentList(ListBox* box);

    // Attaches a regular file that can be read. False, with the reason,
    // otherwise; nothing is attached then.
    bool add(const std::string& path, std::string& reason);
    // Takes the file in row `index` off; an index out of range does nothing.
    void remove(int index);
    // The row the user selected, or -1.
    int selected() const;

    const std::vector<std::string>& paths() const { return m_paths; }

private:
    ListBox* m_box;
    std::vector<std::string> m_paths;
};
