// Set-up for the UI package manager's tests: the fake SDK server set-up, a bundle holding a
// default UI package (project "p1": nodes "main", "login" and "pay" with their pages and the
// "conf" files, described by "init_uiproj_portrait.xml"), the UI paths following the
// installation, and the manager's process-wide caches and hooks put back around each test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/core/SdkUiRoots.h"
#include "sdk/uipackage/KXUIProjectXMLUtil.h"
#include "sdk/uipackage/KXUiInitController.h"
#include "sdk/uipackage/KXUiUpdateController.h"
#include "sdk/uipackage/KXUpdateMatchController.h"
#include "sdk/web/KXUiPaths.h"
#include "tests/sdk/server/SdkServerTest.h"

namespace sdktest {

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string defaultDescription(const std::string& packTime = "20240101") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<uiconfig>
  <projects>
    <project nbr="p1" enable="true" packTime=")" +
           packTime + R"("/>
  </projects>
  <nodes>
    <node nbr="main" ver="1" entry="index.html"/>
    <node nbr="login" ver="1" entry="login.html"/>
    <node nbr="pay" ver="1" entry=""/>
  </nodes>
  <clientapis>
    <clientapi apiName="login" hash="#form"/>
    <clientapi apiName="home" entryNodeNbr="main" hash="#home"/>
    <clientapi apiName="center" entryNodeNbr="main"/>
    <clientapi apiName="pay"/>
    <clientapiForUrl apiName="help" url="https://help.example.com/faq"/>
    <clientapiForUrl apiName="spaced" url="https://help.example.com/a b c"/>
  </clientapis>
</uiconfig>
)";
}

class UiPackageTest : public SdkServerTest {
  protected:
    void SetUp() override {
        SdkServerTest::SetUp();
        resetManager();
        KXUiInitController::installPathSources();
        KXSharedInstance::sharedIns().setUpdateHost(server.url("/update"));
    }
    void TearDown() override {
        resetManager();
        KXUiPaths::setSources({});
        sdk::setUiProjectLocator(nullptr);
        SdkServerTest::TearDown();
    }
    static void resetManager() {
        KXUIProjectXMLUtil::resetForTesting();
        KXUpdateMatchController::resetSharedForTesting();
        KXUiUpdateController::setPackageAppliedHook(nullptr);
    }

  public:
    // The default package in the bundle: description, pages and "conf" files.
    void writeDefaultPackage(const std::string& packTime = "20240101") {
        writeText(bundle / "init_uiproj_portrait.xml", defaultDescription(packTime));
        const std::filesystem::path project = bundle / "kxgame/ui/p1";
        writeText(project / "main/index.html", "<html>main</html>");
        writeText(project / "main/js/app.js", "var app = 1;");
        writeText(project / "login/login.html", "<html>login</html>");
        writeText(project / "pay/pay.html", "<html>pay</html>");
        writeText(project / "conf/client_api.json", R"({"dynamic": {"news": "https://news.example.com/list"}})");
    }

    std::filesystem::path documents() const { return home / "Documents"; }
    std::filesystem::path installed(const std::string& relative = "") const {
        return documents() / "kxgame/ui/p1" / relative;
    }
    // The first installation, on the calling thread.
    bool install() { return KXUiInitController().installNow(); }
};

}  // namespace sdktest
