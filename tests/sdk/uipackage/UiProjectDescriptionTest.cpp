// The UI project description: reading it (safely), the file chosen by orientation, the rows
// stored at first installation, start pages by name and business names of page addresses.
#include <gtest/gtest.h>

#include "sdk/core/KXUrlUtil.h"
#include "sdk/core/KXUserDefaultUtil.h"
#include "sdk/uipackage/KXUiNodeDao.h"
#include "sdk/uipackage/KXUiProjectDao.h"
#include "sdk/uipackage/KXUiProjectDescription.h"
#include "sdk/web/KXClientApiDynamicURLUtil.h"
#include "tests/sdk/uipackage/UiPackageTest.h"

namespace {

namespace fs = std::filesystem;
using sdktest::writeText;

// Elements are found at any depth and kept in document order. The nested project "p" therefore
// comes before the later top-level "q", and "n1" comes before the nested "n2". An attribute that
// is left out stays an empty optional, while one that is written with no value becomes an empty
// string.
TEST(UiProjectDescriptionParseTest, ElementsAnywhereInDocumentOrderWithAbsentAttributesKeptAbsent) {
    const auto description = KXUiProjectDescription::parse(R"(<a><node nbr="n1" entry=""/>
        <b><project nbr="p" enable="true"/><node nbr="n2" ver="3" entry="x.html"/></b>
        <clientapi apiName="k" hash="#h"/><project nbr="q" packTime="7"/></a>)");
    ASSERT_TRUE(description);
    ASSERT_EQ(description->projects.size(), 2u);
    EXPECT_EQ(description->projects[0].nbr, "p");
    EXPECT_FALSE(description->projects[0].packTime);
    EXPECT_EQ(description->projects[1].packTime, "7");
    ASSERT_EQ(description->nodes.size(), 2u);
    EXPECT_EQ(description->nodes[0].entry, "");  // present but empty
    EXPECT_FALSE(description->nodes[0].ver);
    EXPECT_EQ(description->nodes[1].nbr, "n2");
    ASSERT_EQ(description->clientApis.size(), 1u);
    EXPECT_FALSE(description->clientApis[0].entryNodeNbr);
    EXPECT_EQ(description->clientApis[0].hash, "#h");
}

// Refused inputs are empty text, an unclosed element, text that is not XML, and three documents
// with a DOCTYPE: an internal entity, an external file entity and an external DTD.
TEST(UiProjectDescriptionParseTest, RefusesBrokenTextAndDocumentTypes) {
    const char* refused[] = {
        "",
        "<project nbr='p'>",
        "not xml at all",
        // Entities could multiply or read local files: a document type is refused whole.
        R"(<!DOCTYPE x [<!ENTITY e "aaaaaaaaaa">]><x><project nbr="&e;"/></x>)",
        R"(<!DOCTYPE x [<!ENTITY f SYSTEM "file:///etc/passwd">]><x><project nbr="&f;"/></x>)",
        R"(<!DOCTYPE x SYSTEM "http://127.0.0.1:9/x.dtd"><x/>)",
    };
    // A refusal must both return an empty result and fill the error text, so a caller can tell a
    // failure from an empty document.
    for (const char* text : refused) {
        std::string error;
        EXPECT_FALSE(KXUiProjectDescription::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// The fixture gives the bundle folder, a home folder, Documents, console capture and the helpers
// writeDefaultPackage and install.
class UiProjectDescriptionTest : public sdktest::UiPackageTest {};

// Both files exist, so the choice follows the orientation and not which file is present.
// Orientation 1 is the only one of 0 to 5 that reads the landscape file.
TEST_F(UiProjectDescriptionTest, OnlyOrientationOneReadsTheLandscapeDescription) {
    writeText(bundle / "init_uiproj_portrait.xml", R"(<x><project nbr="portrait" enable="true"/></x>)");
    writeText(bundle / "init_uiproj_landscape.xml", R"(<x><project nbr="landscape" enable="true"/></x>)");
    for (const auto& [orientation, expected] : {std::pair{0, "portrait"}, {1, "landscape"}, {2, "portrait"},
                                                {3, "portrait"}, {4, "portrait"}, {5, "portrait"}}) {
        // readDefaultXml gives a different result on each pass, so it takes the orientation at the
        // time of the call.
        VIDuvuVez::defaultSDK().setOrientation(orientation);
        const KXUIProjectXMLUtil::Description description = KXUIProjectXMLUtil::readDefaultXml();
        ASSERT_TRUE(description);
        EXPECT_EQ(description->projects.at(0).nbr, expected) << orientation;
    }
}

// Before any file exists, every query answers nothing.
TEST_F(UiProjectDescriptionTest, AMissingOrBrokenDescriptionAnswersNothingAndIsReadAgainLater) {
    EXPECT_FALSE(KXUIProjectXMLUtil::getXMLDocument());
    EXPECT_FALSE(KXUIProjectXMLUtil::getDefaultProjectName());
    EXPECT_FALSE(KXUIProjectXMLUtil::readDefaultXmlAndSaveToDb());
    EXPECT_FALSE(KXUIProjectXMLUtil::businessNameOfURL("https://help.example.com/faq"));
    EXPECT_FALSE(KXUIProjectXMLUtil::defaultEntryNotNilNodesArray());
    // The project element is never closed, so parsing fails, the document stays empty and the load
    // error is logged.
    writeText(bundle / "init_uiproj_portrait.xml", "<x><project nbr='p1'");
    EXPECT_FALSE(KXUIProjectXMLUtil::getXMLDocument());
    EXPECT_TRUE(console.contains("加载资源配置文件错误："));

    // A failed read is not kept, so the good file written here is picked up by the next query.
    writeDefaultPackage();
    EXPECT_EQ(KXUIProjectXMLUtil::getDefaultProjectName(), "p1");
    EXPECT_EQ(KXUIProjectXMLUtil::packTimeInXMLDocument(), "20240101");
    // Kept for the process: a later change of the file is not seen.
    writeDefaultPackage("20990101");
    // The document was kept after the first good read, so the rewritten packTime is not seen.
    EXPECT_EQ(KXUIProjectXMLUtil::packTimeInXMLDocument(), "20240101");
    // Only nodes with a non-empty entry are listed, in document order. The default package's "pay"
    // node has an empty entry and is left out.
    EXPECT_EQ(KXUIProjectXMLUtil::defaultEntryNotNilNodesArray(), (std::vector<std::string>{"main", "login"}));
}

TEST_F(UiProjectDescriptionTest, StoresTheFirstEnabledProjectWithEveryNode) {
    struct Case {
        const char* projects;
        bool stored;
        const char* name;
    };
    // Only the exact value "true" enables a project. The first enabled project wins, "TRUE" and a
    // missing attribute do not count, and a leading space also fails, so the last two cases store
    // nothing.
    const Case cases[] = {
        {R"(<project nbr="a" enable="true"/><project nbr="b" enable="true"/>)", true, "a"},
        {R"(<project nbr="a" enable="false"/><project nbr="b" enable="true"/>)", true, "b"},
        {R"(<project nbr="a" enable="TRUE"/><project nbr="b"/>)", false, ""},
        {R"(<project nbr="a" enable=" true"/>)", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projects);
        // The kept document is reset and both tables are cleared, so each case reads its own file
        // and starts with no rows. Without the reset, the first case's cached document would
        // answer every later case.
        KXUIProjectXMLUtil::resetForTesting();
        KXUiProjectDao::uiProjectDao()->clearTableData();
        KXUiNodeDao::uiNodeDao()->clearTableData();
        writeText(bundle / "init_uiproj_portrait.xml",
                  std::string("<x>") + c.projects + R"(<g><node nbr="n1" ver="2" entry="i.html"/></g><node nbr="n2"/></x>)");
        EXPECT_EQ(KXUIProjectXMLUtil::readDefaultXmlAndSaveToDb(), c.stored);
        const std::optional<KXUiProjectModel> valid = KXUiProjectDao::uiProjectDao()->getValidUiProject();
        ASSERT_EQ(valid.has_value(), c.stored);
        if (!c.stored) continue;
        EXPECT_EQ(valid->name, c.name);
        EXPECT_EQ(valid->state, 0);
        // The rows come back in document order, and each node's ver attribute lands in the row's
        // version.
        const std::vector<KXUiNodeModel> nodes = KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid->projectId);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].entry, "i.html");
        EXPECT_EQ(nodes[0].version, "2");
        EXPECT_EQ(nodes[1].name, "n2");
    }
}

TEST_F(UiProjectDescriptionTest, StartPagesByNameBeforeAndAfterInstallation) {
    writeDefaultPackage();
    // A dynamic address from the project's client_api.json gets the common parameters added after
    // "?".
    const std::string news = "https://news.example.com/list?" + KXUrlUtil::paramsStr();
    struct Case {
        const char* name;
        std::optional<std::string> before, after;
    };
    const Case cases[] = {
        {"login", "p1/login/login.html#form", "p1/login/v2.html#form"},  // installed: the node row's entry
        {"home", "p1/main/index.html#home", "p1/main/index.html#home"},
        {"center", "p1/main/index.html", "p1/main/index.html"},
        {"main", "p1/main/index.html", "p1/main/index.html"},  // a node named like the api
        {"pay", std::nullopt, std::nullopt},                    // an empty entry is no page
        {"help", "https://help.example.com/faq", "https://help.example.com/faq"},
        {"news", news, news},  // the project's "conf/client_api.json"
        {"nothing", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    // Before installation, a page is built from the bundle description as project, node folder and
    // entry, followed by the api's hash, for example "p1/login/login.html#form".
    for (const Case& c : cases) EXPECT_EQ(KXUIProjectXMLUtil::getEntryUrlByApiName(c.name), c.before) << c.name;

    // After installation the login node's stored entry is changed to "v2.html". This checks that
    // the installed answer follows the node row, giving "p1/login/v2.html#form", while every other
    // answer stays the same.
    ASSERT_TRUE(install());
    const KXUiProjectModel valid = *KXUiProjectDao::uiProjectDao()->getValidUiProject();
    KXUiNodeModel login = *KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid.projectId, "login");
    login.entry = "v2.html";
    ASSERT_TRUE(KXUiNodeDao::uiNodeDao()->specialUpdateNodes({login}));
    for (const Case& c : cases) EXPECT_EQ(KXUIProjectXMLUtil::getEntryUrlByApiName(c.name), c.after) << c.name;
}

// A project's or node's name becomes a folder and an entry a path in it: only plain ones ever
// do, before installation (paths in the bundle) and after (paths in Documents).
TEST_F(UiProjectDescriptionTest, NamesThatAreNotPlainNeverBecomePaths) {
    // A real file lies outside the package folders, so any path that escapes them would find
    // something.
    const fs::path outside = home.path() / "outside";
    writeText(outside / "account/login.html", "<html>not ours</html>");
    const struct {
        const char* label;
        std::string project, node, entry;
    } cases[] = {
        {"a project climbing out", "../../../../outside", "account", "login.html"},
        {"an absolute project", outside.string(), "account", "login.html"},
        {"a project of two parts", "p1/account", "account", "login.html"},
        {"a project of dots", "..", "account", "login.html"},
        {"a node climbing out", "p1", "../../../../outside/account", "login.html"},
        {"an entry climbing out", "p1", "account", "../../../../../outside/account/login.html"},
        {"an absolute entry", "p1", "account", (outside / "account/login.html").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh read and empty tables, because the parsed document is kept
        // between calls.
        KXUIProjectXMLUtil::resetForTesting();
        KXUiProjectDao::uiProjectDao()->clearTableData();
        KXUiNodeDao::uiNodeDao()->clearTableData();
        // The description holds the case's project, node and entry, a plain "main" node, and a
        // "login" api that points at the case's node.
        writeText(bundle / "init_uiproj_portrait.xml",
                  "<x><project nbr=\"" + c.project + "\" enable=\"true\" packTime=\"1\"/><node nbr=\"" +
                      c.node + "\" entry=\"" + c.entry + "\"/><node nbr=\"main\" entry=\"index.html\"/>" +
                      "<clientapi apiName=\"login\" entryNodeNbr=\"" + c.node + "\"/></x>");
        EXPECT_FALSE(KXUIProjectXMLUtil::getEntryUrlByApiName("login"))
            << "no start page before installation";
        // Among these cases only "p1" is a plain project name.
        const bool plainProject = c.project == "p1";
        EXPECT_EQ(KXUIProjectXMLUtil::getDefaultProjectName().has_value(), plainProject);
        EXPECT_EQ(KXUiPaths::currentUiProjectName(), plainProject ? "p1" : "");
        if (!plainProject) {
            // With no plain project name, even a file path inside the package cannot be resolved.
            EXPECT_FALSE(KXUiPaths::uiProjectFilePath("account/login.html"));
        }
        // Stored rows hold plain names only (the other nodes stay), so the installed answers are
        // none either.
        EXPECT_EQ(KXUIProjectXMLUtil::readDefaultXmlAndSaveToDb(), plainProject);
        if (plainProject) {
            const KXUiProjectModel valid = *KXUiProjectDao::uiProjectDao()->getValidUiProject();
            const std::vector<KXUiNodeModel> nodes =
                KXUiNodeDao::uiNodeDao()->getIsValidUiNodesByProjectId(valid.projectId);
            // The case's node is dropped whether its name or its entry is the part that is not
            // plain. Only "main" is stored.
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_EQ(nodes[0].name, "main");
        }
        // Setting the init key makes the lookup take the installed path. Removing it afterwards
        // lets the next case start uninstalled.
        KXUserDefaultUtil::setBool(true, KXUiInitController::kUiInitKey);
        EXPECT_FALSE(KXUIProjectXMLUtil::getEntryUrlByApiName("login")) << "no start page after installation";
        KXUserDefaultUtil::removeObjectForKey(KXUiInitController::kUiInitKey);
    }
    // A stored row whose name is not plain (a damaged or older database) is passed over.
    writeDefaultPackage();
    // The cache is reset and the project table cleared, so the stored row with a climbing name is
    // the only project row.
    KXUIProjectXMLUtil::resetForTesting();
    KXUiProjectDao::uiProjectDao()->clearTableData();
    ASSERT_TRUE(KXUiProjectDao::uiProjectDao()->addUiProject(KXUiProjectModel("../../outside", 1, 0)));
    // The current name passes over that row and answers "p1" from the default description.
    EXPECT_EQ(KXUiPaths::currentUiProjectName(), "p1");
}

TEST_F(UiProjectDescriptionTest, BusinessNamesOfPageAddresses) {
    writeDefaultPackage();
    const std::string pages = "file://" + (documents() / "kxgame/ui/p1/").string();
    // The dynamic address for "news" is built here so the test can check that it maps back to its
    // business name.
    const std::optional<std::string> news = KXClientApiDynamicURLUtil::clientApiURLWithBusinessName("news");
    ASSERT_TRUE(news);
    struct Case {
        std::string url;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {pages + "login/login.html#form", "login"},
        {pages + "main/index.html#home", "home"},
        {pages + "main/index.html", "center"},  // the api map is asked before the node map
        {"https://help.example.com/faq", "help"},
        {"https://help.example.com/a+b%20c", "spaced"},  // "+" and "%20" both become spaces
        {*news, "news"},
        {pages + "pay/pay.html", std::nullopt},
        {"https://elsewhere.example.com/", std::nullopt},
    };
    // The pay page and an unknown host have no business name, because neither a node nor an api
    // maps to them.
    for (const Case& c : cases) EXPECT_EQ(KXUIProjectXMLUtil::businessNameOfURL(c.url), c.name) << c.url;
}

}  // namespace
