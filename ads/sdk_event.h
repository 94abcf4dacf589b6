#pragma once
// The per-feature analytics hook the panels call at many points. Each call composes an
// attribute set (level text, place) and delivers it to no back end for now.
//
//   SDK_Event::Report(7, data->levelId, 4);   // through GameBridge's sDK_Event, or logged

#include <map>
#include <string>

#include "platform/reflect.h"
#include "platform/scene.h"

namespace hoist {

class SDK_Event : public Component {
public:
    bool isDebugVersion = false;  ///< copied from the profile when the scene starts

    /// Composes the attributes of one report (`name` a code, `value_2_index` a place index or -1).
    void Mission_Custom(int name, int level, int value_2_index);
    /// The attributes the last Mission_Custom composed (tests and a future back end).
    const std::map<std::string, std::string>& LastAttributes() const { return lastAttributes_; }

    void Mission_Begin() {}
    void Mission_Completed() {}
    void Mission_Failed() {}
    void JudgePlayGameDayNum() {}

    /// Mission_Custom on the bridge's sDK_Event; logged when there is none.
    static void Report(int name, int level, int value_2_index);

    static void Describe(Fields<SDK_Event>&) {}

protected:
    void OnFirstFrame() override;

private:
    std::map<std::string, std::string> lastAttributes_;
};

}  // namespace hoist
