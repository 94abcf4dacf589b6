#pragma once
// The boot screen: a slider that follows the asynchronous load of the loading scene (build
// index 1). The shown fraction `endLoad` grows at m_LoadingTimeFactor per second but never past
// the real load (progress / 0.9), and the slider shows m_LoadingCurve(endLoad). The loading scene
// is let in once the slider is full and the load has reached 0.9, so the bar neither runs ahead
// of the load nor cuts its last stretch short.
//
// On its first frame it sends the loading screen's analytics event and sets the distribution
// channel from the publisher (log line "渠道：" + channel); when the loading scene has replaced
// it, it reports the menu ("app_home_show").
//
// Scene file:
//   {"type": "LoadingPagePanel", "loadingBar": "/BootCanvas/Slider",
//    "m_LoadingCurve": [{"time": 0, "value": 0, "out": 1}, {"time": 1, "value": 1, "in": 1}],
//    "m_LoadingTimeFactor": 1.5}

#include <memory>

#include "platform/core/curve.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/ui/ui_widgets.h"

namespace hoist {

class LoadingPagePanel : public Component {
public:
    // Designer fields
    Ref<Slider> loadingBar;       ///< the visible progress slider
    Curve m_LoadingCurve;         ///< shown fraction (0..1) -> slider value; should reach 1 at 1
    float m_LoadingTimeFactor = 0;  ///< speed of the shown fraction, per second (> 0)

    float endLoad = 0;  ///< the shown fraction, 0..1
    std::shared_ptr<AsyncLoad> async_AsyncMessage;  ///< the load of build index 1, once started

    /// The slider value for the shown fraction: the curve's value, held within 0..1.
    float SliderValue() const;

    static void Describe(Fields<LoadingPagePanel>& f);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    Co LoadYourAsyncScene();
    /// The slider is full (its value, or the curve's without a slider, has reached 1).
    bool SliderFull() const;

    bool handedOver = false;  // the loading scene was let in
};

/// The distribution channel the publisher reports, passed to GlobalDate::SetGameChannel and
/// logged as "渠道：" + channel. Both start-up screens call it.
void ReportGameChannel();

}  // namespace hoist
