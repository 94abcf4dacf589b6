#pragma once
// The about panel: the application's name and version as the platform reports them (set once,
// on its first frame) and an OK button, reached through the main panel's hidden tap sequence.
// The settings open it on a page of its own for the privacy policy and the user agreement when
// the publisher's SDK has no pages to show them; a page has a title and a text, each in the
// game's language.
//
//   aboutPanel->ShowPage(SthPanel::Page::PrivacyPolicy);   // shows the panel on that page
//
//   {"type": "SthPanel", "text_name": "/SthPanel/Frame/Name", "text_version": "/SthPanel/Frame/Version",
//    "trans_about": "/SthPanel/Frame", "trans_page": "/SthPanel/PageFrame",
//    "text_title": "/SthPanel/PageFrame/Title", "text_body": "/SthPanel/PageFrame/Body",
//    "pageTitles": ["Privacy Policy", "User Agreement"], "pageTitles_zh": [...],
//    "pageTexts": ["...", "..."], "pageTexts_zh": [...]}
//   OK buttons: {"type": "Button", "onClick": {"target": "/SthPanel", "component": "SthPanel",
//                                              "method": "OnClickOKBtn"}}

#include <string>
#include <vector>

#include "platform/engine/reflect.h"
#include "platform/ui/ui_widgets.h"
#include "ui/ui_manager.h"

namespace hoist {

class SthPanel : public UIBase {
public:
    /// What the panel shows: the name and version, or one of the two pages (its index in the
    /// page lists is the value minus one).
    enum class Page { About, PrivacyPolicy, UserAgreement };

    Ref<Text> text_name;      ///< the product name
    Ref<Text> text_version;   ///< the version string
    Ref<Transform> trans_about;  ///< the frame of the name and version
    Ref<Transform> trans_page;   ///< the frame of a page (optional: without it only About shows)
    Ref<Text> text_title;     ///< the page's title
    Ref<Text> text_body;      ///< the page's text
    std::vector<std::string> pageTitles, pageTitles_zh;  ///< privacy policy, user agreement
    std::vector<std::string> pageTexts, pageTexts_zh;    ///< the same order

    /// Shows the panel on `page` (About: the name and version).
    void ShowPage(Page page);
    /// The page on show.
    Page ShownPage() const { return page_; }
    /// Hides the panel (after the click sound).
    void OnClickOKBtn();

    static void Describe(Fields<SthPanel>& f);

protected:
    void OnShown() override;
    void OnFirstFrame() override;

private:
    void Fill(Page page);
    Page page_ = Page::About;
    Page requested_ = Page::About;  ///< the page of the next showing; About after it
};

}  // namespace hoist
