// What a report build tells its user interface: the build log, the gauge of the current
// section, the overall gauge (SetPercent) and the cancel flag (Progress::Cancelled). The
// dialog implements it on the user-interface side; the command line draws a bar.
#pragma once

#include <string>

#include "base/progress.h"

namespace quill::reports {

class ReportProgress : public Progress {
public:
    // A section starts: its number, its position among the chosen ones and their count.
    virtual void SectionStarted(int /*section*/, int /*position*/, int /*count*/) {}
    // 0..100 for the section being built.
    virtual void SetSectionPercent(int /*percent*/) {}
};

}  // namespace quill::reports
