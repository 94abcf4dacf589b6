#include "ui/sth_panel.h"

#include "platform/engine/engine.h"
#include "profile/audio_manager.h"

namespace hoist {

void SthPanel::OnFirstFrame() {
    const Device& device = engine().device();
    if (Text* name = text_name.get()) name->SetText(device.productName);
    if (Text* version = text_version.get()) version->SetText(device.version);
}

void SthPanel::OnClickOKBtn() {
    AudioManager::PlayButtonClick();
    gameObject().SetActive(false);
}

void SthPanel::Describe(Fields<SthPanel>& f) {
    f.Field("text_name", &SthPanel::text_name).Field("text_version", &SthPanel::text_version);
    f.Method("OnClickOKBtn", &SthPanel::OnClickOKBtn);
}

HOIST_COMPONENT(SthPanel)

}  // namespace hoist
