/*
 * Defines the game's constant strings and lookup tables, and works out the archive password and
 * file paths on request. The tables are filled during static initialisation in the order written,
 * so static initialisers in other source files can't rely on them being ready. Server settings and
 * key material are not stored here: those accessors forward to QMAppConfig and QMKeyMaterial on
 * each call, and the password function draws on two of them. Archive lookup prefers the writable
 * folder over the engine's own search, while the development paths are derived from the location
 * of this source file at compile time.
 */
#include "ZDGameCommon.h"

#include <cstddef>

#include "foundation/bridges/QMAppConfig.h"
#include "foundation/bridges/QMKeyMaterial.h"
#include "foundation/bridges/QMPlatformUtils.h"
#include "foundation/bridges/QMSecretKeys.h"
#include "kit/FileUtils.h"

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------
const std::string ZDGameCommon::USER_DATA_FILENAME = "ODUD";
const std::string ZDGameCommon::DEFAULT_USER_DATA_FILENAME = "DefaultUserData.json";
const std::string ZDGameCommon::USER_CONFIG_USER_FILENAME = "UserConfig.json";
const std::string ZDGameCommon::USER_CONFIG_DEFAULT_FILENAME = "DefaultUserConfig.json";
const std::string ZDGameCommon::DEBUG_CONFIG_USER_FILENAME = "d.plist";
const std::string ZDGameCommon::DEBUG_CONFIG_DEFAULT_FILENAME = "DefaultDebugConfig.plist";
const std::string ZDGameCommon::GAME_PARAMETER_FILENAME = "GameParameter.csv";
const std::string ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_01 = "arc01.zip";
const std::string ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_02 = "arc02.zip";
const std::string ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_03 = "arc03.zip";
const std::string ZDGameCommon::GAME_DATA_ARCHIVE_FILENAME_04 = "arc04.zip";

const std::string ZDGameCommon::APP_ID = "proj7";
const std::string ZDGameCommon::URL_PATH_AGREEMENT = "/cs/agreement.php";
const std::string ZDGameCommon::URL_PATH_SPECIAL_COMMERCIAL_TRANSACTION = "/cs/agreement.php#tokutei";
const std::string ZDGameCommon::URL_PATH_HOW_TO = "/cs/howto.php";
const std::string ZDGameCommon::URL_PATH_HELP = "/cs/answer.php";
const std::string ZDGameCommon::URL_PATH_INQUIRY = "/cs/contact.php";
const std::string ZDGameCommon::COMMUNITY_GAME_SCHEME = "orbitdelver:";
const std::string ZDGameCommon::COMMUNITY_GAME_PAGE_ID = "orbitdelver";

const std::string ZDGameCommon::FONT_NAME = "MotoyaLMaru-W3-90ms-RKSJ-H.ttf";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME = "NumberFont.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_02 = "NumberFont02.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_03 = "NumberFont03.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_04 = "NumberFont04.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_05 = "NumberFont05.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_06 = "NumberFont06.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_07 = "NumberFont07.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_08 = "NumberFont08.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_09 = "NumberFont09.fnt";
const std::string ZDGameCommon::BM_NUMBER_FONT_NAME_10 = "NumberFont10.fnt";

// ---------------------------------------------------------------------------
// Tables (first initialiser group)
// ---------------------------------------------------------------------------
const std::vector<int> ZDGameCommon::PET_EXP_TABLE = {
    20,    60,    130,   230,   370,   550,   780,   1080,  1480,  1980,
    2580,  3280,  4080,  4980,  5980,  7080,  8280,  9580,  10980, 12580,
    14380, 16380, 18580, 20980, 23680, 26680, 29980, 33580, 37480,
};

// Indexed by level - 1, so the 30 entries must keep matching MAX_PET_LEVEL: level 1 reads 100,
// level 11 reads 210 and level 30 reads 815. PET_EXP_TABLE has one entry fewer because the last
// level is never left.
const std::vector<int> ZDGameCommon::PET_STAMINA_TABLE = {
    100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 210, 230, 250, 270, 290,
    315, 340, 365, 390, 415, 445, 475, 505, 535, 565, 615, 665, 715, 765, 815,
};

// The keys equal the PET_GROW_RANK_ and PET_KAKUSEI_RANK_ constants, which share the same
// numbering, so one map serves both kinds of rank.
const std::unordered_map<int, std::string> ZDGameCommon::RANK_ID_STR_MAP = {
    {1, "E"}, {2, "D"}, {3, "C"}, {4, "B"}, {5, "A"}, {6, "S"},
};

const std::unordered_map<std::string, std::string> ZDGameCommon::RARE_ID_AND_STR_MAP = {
    {"1", "ノーマル"},
    {"2", "レア"},
    {"3", "激レア"},
};

// The steps are running totals, not increments: after level 1 at 2000, level 2 takes 8000 more to
// reach 10000, and level 3 another 40000.
const std::unordered_map<std::string, std::vector<int>> ZDGameCommon::SYMBOLS_REQUIRED_STEPS = {
    {"base", {2000, 10000, 50000}},
};

const std::unordered_map<std::string, std::vector<int>> ZDGameCommon::SYMBOLS_TOOLS_SPEED_UP_PER = {
    {"7000", {5, 10, 15}},
    {"8000", {5, 10, 15}},
    {"9000", {10, 15, 20}},
};

// Within a setting the floor ranges are inclusive and follow on without gaps, so a floor matches
// at most one row: floor 15 of "暗さ3" falls in {2, 11, 20} and gets 2. Floor 1 has 20 in all six
// settings, the same number as DEFAULT_DARKNESS_LEVEL. The upper bound 10000 leaves the last row
// practically open-ended, except in "暗さ1", whose rows stop at floor 7.
const std::unordered_map<std::string, std::vector<std::vector<int>>> ZDGameCommon::DARKNESS_DATA = {
    {"暗さ1", {{20, 1, 1}, {6, 2, 2}, {5, 3, 3}, {4, 4, 4}, {3, 5, 5}, {2, 6, 6}, {1, 7, 7}}},
    {"暗さ2", {{20, 1, 1}, {2, 2, 10}, {1, 11, 10000}}},
    {"暗さ3", {{20, 1, 1}, {3, 2, 10}, {2, 11, 20}, {1, 21, 10000}}},
    {"暗さ4", {{20, 1, 1}, {4, 2, 10}, {3, 11, 20}, {2, 21, 30}, {1, 31, 10000}}},
    {"暗さ5", {{20, 1, 1}, {5, 2, 10}, {4, 11, 20}, {3, 21, 30}, {2, 31, 40}, {1, 41, 10000}}},
    {"暗さ6",
     {{20, 1, 1}, {6, 2, 10}, {5, 11, 20}, {4, 21, 30}, {3, 31, 40}, {2, 41, 50}, {1, 51, 10000}}},
};

// This list and the two after it are parallel and must keep the same length and order: index 2
// stands for "dia12", 12 crystals and "1,200". The prices are display text with thousands
// separators, so they don't parse as plain integers.
const std::vector<std::string> ZDGameCommon::INAPP_PRODUCT_IDS = {
    "dia1", "dia3", "dia12", "dia30", "dia50", "dia110",
};
const std::vector<int> ZDGameCommon::INAPP_NUM_DIA = {1, 3, 12, 30, 50, 110};
const std::vector<std::string> ZDGameCommon::INAPP_PRICE_DIA = {
    "120", "360", "1,200", "3,000", "4,800", "9,800",
};

// Names are matched as exact text, so a new tutorial step needs its flag added here before the
// user data will take it.
const std::unordered_set<std::string> ZDGameCommon::USER_FLAGS = {
    "tutorial_field_clear_100001",
    "tutorial_field_clear_100002",
    "tutorial_justdig_finished",
    "tutorial_home_01_finished",
    "tutorial_gacha_finished",
    "tutorial_gacha_rareup_finished",
    "tutorial_pet_feed_finished",
    "tutorial_pet_gousei_finished",
    "tutorial_daily_quest_finished",
    "tutorial_pit_finished",
    "tutorial_pit02_finished",
    "tutorial_pit_select_finished",
    "tutorial_tool_finished",
    "tutorial_tool_02_finished",
    "tutorial_tool_03_finished",
    "tutorial_timeattack_finished",
    "tutorial_grow_and_kakusei_finished",
    "tutorial_home_battle_finished",
    "tutorial_event_planet_finished",
    "tutorial_home_helper01_finished",
    "tutorial_friend_request_01_finished",
    "tutorial_arigataito_by_finished",
    "tutorial_arigataito_to_finished",
    "facebook_message_01",
};

const std::unordered_set<std::string> ZDGameCommon::PET_ID_SETS_GOUSEI_WITH_ALL_PET = {"14000"};

const std::unordered_map<std::string, int> ZDGameCommon::LOCAL_NOTIFICATION_TAGS = {
    {"heart", 10},
    {"feed", 20},
    {"pit", 30},
};

// ---------------------------------------------------------------------------
// Minerals by field (second initialiser group). Fields not listed here are
// answered from their generation files by the field master.
// ---------------------------------------------------------------------------
namespace {

// Both ends are included, and first > last gives an empty set. The set sorts as text, which agrees
// with numeric order only while the ids have the same number of digits: 99 to 101 would come out
// as "100", "101", "99".
std::set<std::string> idRange(int first, int last) {
  std::set<std::string> ids;
  for (int id = first; id <= last; ++id) ids.insert(std::to_string(id));
  return ids;
}

// The first set is taken by value and extended, so a caller's named set stays unchanged and a
// temporary is moved in rather than copied. Ids present in both sets appear once.
std::set<std::string> idUnion(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Builds the table in a function because several rows are computed from ranges: "99999" joins 100
// to 121 with 200 to 207, giving 30 ids. Assigning to the same field twice would silently keep the
// later row.
std::unordered_map<std::string, std::set<std::string>> buildFieldKousekiData() {
  std::unordered_map<std::string, std::set<std::string>> data;
  data["99999"] = idUnion(idRange(100, 121), idRange(200, 207));
  // These fields are listed with an empty set on purpose: a lookup finds them and answers "no
  // minerals", whereas a field absent from the table is sent to its generation files. Removing a
  // name here therefore changes where its answer comes from.
  for (const char* field : {"199201", "199202", "199501", "199502", "200000", "200011",
                            "200012", "200013", "200014", "300021", "300022", "300023",
                            "300024", "300041", "300042", "300043", "300044"}) {
    data[field] = {};
  }
  data["100001"] = {"100"};
  data["100002"] = {"100"};
  data["100101"] = {"100", "101"};
  data["100102"] = {"100", "101", "200"};
  data["100301"] = {"100", "102", "200", "201", "202"};
  data["101101"] = {"106", "107", "108", "109", "110", "190",
                    "201", "202", "203", "204", "205"};
  data["101403"] = {"105", "108", "111", "112", "113", "114",
                    "190", "201", "202", "203", "204", "205"};
  data["199101"] = {"100", "101", "102", "103", "104", "105"};
  data["300014"] = idUnion(idRange(100, 110), idRange(200, 204));
  data["999999"] = {"100", "105", "106", "107", "108", "109",
                    "200", "201", "202", "203", "204"};
  return data;
}

}  // namespace

// Depends only on the functions above and not on other static objects, so its position among the
// tables has no effect on its contents.
const std::unordered_map<std::string, std::set<std::string>> ZDGameCommon::FIELD_KOUSEKI_DATA =
    buildFieldKousekiData();

// ---------------------------------------------------------------------------
// Deployment settings and key material
// ---------------------------------------------------------------------------
std::string ZDGameCommon::API_DOMAIN() { return QMAppConfig::current().apiDomain; }
std::string ZDGameCommon::STORE_URL() { return QMAppConfig::current().storeUrl; }
std::string ZDGameCommon::APPLE_APP_ID() { return QMAppConfig::current().appleAppId; }

// These three accessors hand out references into the object that deployment() supplies, so no copy
// of the key material is made here.
const std::vector<std::string>& ZDGameCommon::KEY_ARRAY_2() { return QMKeyMaterial::deployment().keyArray2; }
const std::string& ZDGameCommon::XOR_KEY() { return QMKeyMaterial::deployment().xorKey; }
const std::string& ZDGameCommon::STORE_KEY_TABLE() { return QMKeyMaterial::deployment().storeKeyTable; }

// Uses the key array and the XOR key but not the store key table. Both must match what the
// archives were encrypted with, or the password won't open them.
std::string zd_getArchivePassword() {
  return qm_makeSecretKeyForZipEncryption(ZDGameCommon::KEY_ARRAY_2(), ZDGameCommon::XOR_KEY());
}

// ---------------------------------------------------------------------------
// Archive paths
// ---------------------------------------------------------------------------
std::string zd_getArchiveDir() { return QMPlatformUtils::getCachePath() + "arc/"; }

// No separator is inserted, so getCachePath() has to end in "/"; the result ends in one too, and a
// file name can be appended directly, as zd_getArchiveFilepath does with the archive folder.
std::string zd_getFieldMineralDataDir() { return QMPlatformUtils::getCachePath() + "fmd/"; }

std::string zd_getArchiveFilepath(const std::string& archiveFileName) {
  auto* files = kit::FileUtils::getInstance();
  const std::string copied = zd_getArchiveDir() + archiveFileName;
  // The copy in the archive folder is tested first, so it takes precedence over an archive of the
  // same name in the app package. Only presence is checked here, not whether the file is complete.
  if (files->isFileExist(copied)) return copied;
  return files->fullPathForFilename(archiveFileName);
}

// ---------------------------------------------------------------------------
// Development paths
// ---------------------------------------------------------------------------
namespace {

// The folder of this source file as the compiler recorded it, rebuilt from its
// components after the first, each preceded by "/", without the file name.
std::string sourceDirPath() {
  const std::string file = __FILE__;
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits at each "/" and also keeps the piece after the last one, so parts has at least one
  // element even when the path holds no slash.
  while (true) {
    size_t slash = file.find('/', start);
    parts.push_back(file.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string dir;
  // Starts at 1 because an absolute path has an empty piece before its first slash, and stops
  // before the last piece, the file name: "/a/Classes/ZDGameCommon.cpp" splits into "", "a",
  // "Classes", "ZDGameCommon.cpp" and gives "/a/Classes". Writing i + 1 < size avoids an unsigned
  // subtraction. The result is right only when the recorded path is absolute.
  for (size_t i = 1; i + 1 < parts.size(); ++i) dir += "/" + parts[i];
  return dir;
}

}  // namespace

// Goes up one level because this source file sits in Classes, beside Resources and Files; moving
// it to another depth would break all three development paths.
std::string zd_getResourcesDirPath() { return sourceDirPath() + "/../Resources/"; }

std::string zd_getFilesDirPath() { return sourceDirPath() + "/../Files/"; }

std::string zd_getLayoutEditorPublishDirPath() {
  return sourceDirPath() + "/../Files/LayoutEditor/publish/";
}
