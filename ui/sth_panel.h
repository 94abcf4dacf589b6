#pragma once
// The about panel, reached through the main panel's hidden tap sequence: the application's name
// and version as the platform reports them, set once on its first frame, and an OK button.
//
//   {"type": "SthPanel", "text_name": "/SthPanel/Frame/Name", "text_version": "/SthPanel/Frame/Version"}
//   OK button: {"type": "Button", "onClick": {"target": "/SthPanel", "component": "SthPanel",
//                                             "method": "OnClickOKBtn"}}

#include "platform/engine/reflect.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class SthPanel : public Component {
public:
    Ref<Text> text_name;     ///< the product name
    Ref<Text> text_version;  ///< the version string

    /// Hides the panel (after the click sound).
    void OnClickOKBtn();

    static void Describe(Fields<SthPanel>& f);

protected:
    void OnFirstFrame() override;
};

}  // namespace hoist
