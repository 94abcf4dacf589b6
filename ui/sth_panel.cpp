/*
 * Shows either the application's name and version or one of two text pages by switching between
 * two frames. The wanted page waits in requested_ until the object becomes active; OnShown fills
 * the panel from it and sets it back to About, so an activation that bypasses ShowPage gets the
 * name and version.
 */
#include "ui/sth_panel.h"

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "profile/audio_manager.h"
#include "ui/panel_helpers.h"

namespace hoist {

void SthPanel::OnFirstFrame() {
    UIBase::OnFirstFrame();
    const Device& device = engine().device();
    if (Text* name = text_name.get()) name->SetText(device.productName);
    if (Text* version = text_version.get()) version->SetText(device.version);
}

void SthPanel::OnShown() {
    // Opened without a page (the hidden taps): the name and version.
    Fill(requested_);
    requested_ = Page::About;
}

void SthPanel::ShowPage(Page page) {
    requested_ = page;
    if (gameObject().ActiveSelf()) {
        // Activating an object that is already active does not run OnShown again, so the page is
        // filled here.
        Fill(requested_);
        requested_ = Page::About;
        return;
    }
    gameObject().SetActive(true);
}

void SthPanel::Fill(Page page) {
    if (page != Page::About && !trans_page) {
        log::Warning(gameObject().Path() + ": SthPanel has no trans_page; the about page shows instead");
        page = Page::About;
    }
    page_ = page;
    SetActive(trans_about.get(), page == Page::About);
    SetActive(trans_page.get(), page != Page::About);
    if (page == Page::About) return;
    // About has no list entry: PrivacyPolicy (1) reads entry 0 and UserAgreement (2) entry 1.
    const std::size_t i = static_cast<std::size_t>(page) - 1;
    const bool chinese = InChinese();
    auto pick = [&](const std::vector<std::string>& en, const std::vector<std::string>& zh, const char* field) {
        // The Chinese list serves if it reaches i: with a single Chinese title, i = 1 takes the
        // English one. Titles and texts are judged separately. An index missing from the chosen
        // list is logged and gives an empty text.
        const std::vector<std::string>& list = chinese && i < zh.size() ? zh : en;
        if (i < list.size()) return list[i];
        log::Error(gameObject().Path() + ": SthPanel." + field + " has no entry " + std::to_string(i));
        return std::string();
    };
    if (Text* title = text_title.get()) title->SetText(pick(pageTitles, pageTitles_zh, "pageTitles"));
    if (Text* body = text_body.get()) body->SetText(pick(pageTexts, pageTexts_zh, "pageTexts"));
}

void SthPanel::OnClickOKBtn() {
    AudioManager::PlayButtonClick();
    gameObject().SetActive(false);
}

void SthPanel::Describe(Fields<SthPanel>& f) {
    DescribeBase(f);
    f.Field("text_name", &SthPanel::text_name)
        .Field("text_version", &SthPanel::text_version)
        .Field("trans_about", &SthPanel::trans_about)
        .Field("trans_page", &SthPanel::trans_page)
        .Field("text_title", &SthPanel::text_title)
        .Field("text_body", &SthPanel::text_body)
        .Field("pageTitles", &SthPanel::pageTitles)
        .Field("pageTitles_zh", &SthPanel::pageTitles_zh)
        .Field("pageTexts", &SthPanel::pageTexts)
        .Field("pageTexts_zh", &SthPanel::pageTexts_zh);
    f.Method("OnClickOKBtn", &SthPanel::OnClickOKBtn);
}

HOIST_COMPONENT(SthPanel)

}  // namespace hoist
