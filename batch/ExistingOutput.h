// What already stands where an output would go, names compared case-folded (CaseFold.h): on a file system
// that keeps case apart, img_0001.QRF is still the output of IMG_0001.tif, since a copy to a memory card
// or a Windows disk would make the two one file.
#ifndef KLV_BATCH_EXISTINGOUTPUT_H
#define KLV_BATCH_EXISTINGOUTPUT_H

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace batch {

enum class ExistingKind {
    Nothing,
    File,   // a file (or a link, or anything that is not a folder)
    Folder, // a folder, or a link to one: in the way of the output, replaced by nothing
};

struct ExistingOutput {
    ExistingKind kind = ExistingKind::Nothing;
    // Where it is: the output's own path when the system finds something under that name (on a file
    // system that ignores case, whatever the case of the name on the disk); else the entry of the output's
    // folder whose name differs from the output's only in case.
    std::filesystem::path path{};
    bool sameName = false; // found under the output's own name, so a replace takes its place
};

// The output's folder listed once, on its first question, and its names kept case-folded; shared by the
// threads of a run (it locks for itself). A name made in the folder after its listing is found only under
// its own name: the run's own outputs never clash in case (OutputClaims), so only another program's file,
// made meanwhile with another case, goes unseen.
class OutputFolderIndex {
public:
    ExistingOutput Find(const std::filesystem::path& output);

private:
    std::mutex mutex_;
    // folder -> folded name -> the entry's path as listed
    std::map<std::filesystem::path, std::map<std::string, std::filesystem::path>> folders_;
};

// The same for one output, its folder listed for this question alone.
ExistingOutput FindExistingOutput(const std::filesystem::path& output);

} // namespace batch

#endif
