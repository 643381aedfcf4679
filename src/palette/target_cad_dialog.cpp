/*
 * Keeps the target-CAD dialog's list and edits apart from any window. FormShow reloads the CAD
 * list file, and each add, delete or change saves it again. items_ is the shown list and
 * itemIndex_ its selection. file_ is the loaded file, and every save is handed it along with the
 * items. A failed load sets readError_, which blocks every save until a later load succeeds.
 * lastError_ holds the message the window shows.
 */
#include "palette/target_cad_dialog.h"

#include <algorithm>

#include "palette/file_messages.h"

namespace tarsel::palette {
namespace {

constexpr char kEnterKey = 13;

}  // namespace

TargetCadDialog::TargetCadDialog(std::filesystem::path listFile) : listFile_(std::move(listFile)) {}

void TargetCadDialog::AddSorted(const std::string& line) {
    // Before the first entry that sorts after the line: a change may have left the list out
    // of order, and this keeps an add well defined then too.
    const auto at = std::find_if(items_.begin(), items_.end(), [&](const std::string& item) {
        // An entry equal to the line does not sort after it, so a duplicate is inserted after its
        // equals.
        return options::CadListLess(line, item);
    });
    items_.insert(at, line);
}

void TargetCadDialog::ClickItem(int index) {
    // An index out of range, -1 included, leaves both the selection and the edits as they are.
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    itemIndex_ = index;
    ListBox1Click();
}

void TargetCadDialog::FormShow() {
    std::optional<options::CadListFile> loaded;
    try {
        loaded = options::LoadCadListFile(listFile_);
    } catch (const options::CadListFileError& e) {
        // The English reason is kept apart so that SaveList can quote it when it refuses to write.
        readError_ = e.Reason();
        lastError_ = FileMessage(FileKind::kCadList, listFile_, FileAction::kRead, e);
        return;
    }
    readError_.clear();
    lastError_.clear();
    // With no file loaded, items_, the selection and file_ stay as the previous showing left them.
    if (!loaded) return;
    file_ = std::move(*loaded);
    // Set after the clears above, so it stays empty unless some lines could not be read.
    lastError_ = UnreadableLinesMessage(listFile_, file_);
    items_.clear();
    itemIndex_ = -1;
    // Each line goes through AddSorted, so the shown order is sorted whatever order the file has.
    for (const std::string& line : file_.lines) AddSorted(line);
    // The tab in front of the ProgID keeps a match to the ProgID column; the first match in sorted
    // order is the one selected.
    const std::string wanted = "\t" + CurrentProgID;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].find(wanted) != std::string::npos) {
            ClickItem(static_cast<int>(i));
            return;
        }
    }
}

void TargetCadDialog::ListBox1Click() {
    if (itemIndex_ < 0) return;
    const options::CadListEntry entry =
        options::SplitCadListLine(items_[static_cast<std::size_t>(itemIndex_)]);
    Edit1 = entry.name;
    Edit2 = entry.progId;
}

void TargetCadDialog::SpeedButton1Click() {
    const std::string line = Edit1 + "\t" + Edit2;
    AddSorted(line);
    // find returns the first equal line, and AddSorted put the new line after any equal ones, so
    // an existing duplicate is the one selected.
    const auto found = std::find(items_.begin(), items_.end(), line);
    ClickItem(static_cast<int>(found - items_.begin()));
    SaveList();
}

void TargetCadDialog::SpeedButton2Click() {
    if (itemIndex_ < 0) return;
    const int i = itemIndex_;
    items_.erase(items_.begin() + i);
    itemIndex_ = -1;
    Edit1.clear();
    Edit2.clear();
    const int n = static_cast<int>(items_.size());
    // With 4 entries and index 1 deleted, 3 remain and index 1 is selected. With 2 entries and
    // index 1 deleted, index 0 is selected. Deleting the only entry selects nothing.
    if (i + 1 < n) {
        ClickItem(i);
    } else if (i - 1 >= 0) {
        ClickItem(i - 1);
    }
    SaveList();
}

void TargetCadDialog::SpeedButton3Click() {
    if (itemIndex_ < 0) return;
    // The entry is replaced where it stands; the list is not re-sorted until the next FormShow.
    items_[static_cast<std::size_t>(itemIndex_)] = Edit1 + "\t" + Edit2;
    SaveList();
}

bool TargetCadDialog::Edit1KeyPress(char key) {
    if (key != kEnterKey) return false;
    SpeedButton3Click();
    return true;
}

void TargetCadDialog::SaveList() {
    // The list shown is never written over a file that could not be read.
    if (!readError_.empty()) {
        lastError_ = FileMessage(FileKind::kCadList, listFile_, FileAction::kSave) +
                     "：読み込めなかったファイルは置き換えません（" + readError_ + "）";
        return;
    }
    try {
        options::SaveCadListFile(listFile_, items_, file_);
        // Clearing here also drops any unreadable-lines notice left by the showing.
        lastError_.clear();
    } catch (const options::CadListFileError& e) {
        lastError_ = FileMessage(FileKind::kCadList, listFile_, FileAction::kSave, e);
    }
}

}  // namespace tarsel::palette
