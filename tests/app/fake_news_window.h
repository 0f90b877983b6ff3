#pragma once
// A news window that does no networking: it logs what the frame asks of it,
// with the state of the frame at that moment.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/mdi_child.h"
#include "ui/reader_frame.h"

class FakeNewsWindow : public MdiChild, public NewsWindowInterface {
public:
    FakeNewsWindow(ReaderFrame& frame, std::vector<std::string>& log);

    MdiChild* window() override { return this; }
    bool OpenNews() override;
    void CloseNews() override;
    void pollConnection() override
    {
        ++polls;
        if (onPoll)
            onPoll();
    }
    bool readStateModified() const override { return modified; }
    void saveReadState(const std::string& path) override;
    void focusGroupList() override;
    void openLink(const StartLink& link) override;
    void reopenDraft(const KeptDraft& draft) override;
    void showStatusText(std::string_view text) override { status = text; }

    bool modified = false;
    bool connects = true; // what OpenNews answers
    int polls = 0;
    std::function<void()> onPoll;
    std::string status; // the last status text

private:
    std::string frameState() const;
    std::vector<std::string>& m_log; // the test's, outlives the window
};
