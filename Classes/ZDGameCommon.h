#pragma once
// The game's compiled-in configuration: geometry, limits, recovery intervals,
// prices, ids, file names, fonts, web paths, text colours and lookup tables.
// Every member is static; the containers are built once during static
// initialisation and only read afterwards.
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/Geometry.h"

class ZDGameCommon {
 public:
  ZDGameCommon() = delete;

  // display
  static constexpr int FPS = 60;
  static constexpr int SCREEN_WIDTH = 540;
  static constexpr int SCREEN_HEIGHT = 960;

  // field geometry: cells of a floor in each direction, pixels of a cell
  static constexpr int FIELD_X = 5;
  static constexpr int FIELD_Y = 5;
  static constexpr int FIELD_OBJECT_WIDTH = 96;
  static constexpr int FIELD_OBJECT_HEIGHT = 96;
  static constexpr float FIELD_OBJECT_SCALE = 3.0f;
  static constexpr float FIELD_OBJECT_SCALE_IN_DISP = 6.0f;
  static constexpr float FIELD_OBJECT_GROUND_SCALE_IN_DISP = 4.0f;
  static constexpr kit::Vec2 SHADOW_FIRST_POINT{2.0f, 0.0f};

  // money and stock
  static constexpr int MAX_COIN = 9999999;
  static constexpr int MAX_DIA = 999999;
  static constexpr int MAX_NUM_ITEM = 99999;

  // pets
  static constexpr int MAX_NUM_USER_PET = 99;
  static constexpr int MAX_PET_LEVEL = 30;
  static constexpr int DEFAULT_MAX_PET_LV = 10;
  static constexpr int MAX_NUM_FEED = 10;
  static constexpr int PET_LV_INCREMENT_VALUE = 5;
  static constexpr int MAX_NUM_PET_KOUKA = 4;
  static constexpr int MAX_NUM_PET_SET = 5;
  static constexpr int MAX_NUM_PET_EACH_PET_SET = 3;
  static constexpr int MAX_NUM_FOR_FIELD_PET = 4;

  // grow and awakening ranks
  static constexpr int PET_GROW_RANK_E = 1;
  static constexpr int PET_GROW_RANK_D = 2;
  static constexpr int PET_GROW_RANK_C = 3;
  static constexpr int PET_GROW_RANK_B = 4;
  static constexpr int PET_GROW_RANK_A = 5;
  static constexpr int PET_GROW_RANK_S = 6;
  static constexpr int DEFAULT_PET_GROW_RANK = 4;
  static constexpr int PET_KAKUSEI_RANK_E = 1;
  static constexpr int PET_KAKUSEI_RANK_D = 2;
  static constexpr int PET_KAKUSEI_RANK_C = 3;
  static constexpr int PET_KAKUSEI_RANK_B = 4;
  static constexpr int PET_KAKUSEI_RANK_A = 5;
  static constexpr int PET_KAKUSEI_RANK_S = 6;
  static constexpr int DEFAULT_PET_KAKUSEI_RANK = 4;

  // tools
  static constexpr int MAX_NUM_FIELD_TOOL = 4;
  static constexpr int MAX_NUM_TOOL_SET = 5;

  // player
  static constexpr int MAX_PLAYER_LEVEL = 100;
  static constexpr int MAX_NUM_PIT_AVL = 10;

  // social
  static constexpr int MAX_NUM_FRIENDS = 20;
  static constexpr int MAX_NUM_FRIEND_REQUESTS = 20;
  static constexpr int MAX_NUM_FOLLOW = 20;

  // recovery intervals in minutes
  static constexpr int HEART_RECOVERY_INTERVAL_MIN = 12;
  static constexpr int PIT_RECOVERY_INTERVAL_MIN = 6;
  static constexpr int NUM_FEED_RECOVERY_INTERVAL_MIN = 15;
  static constexpr int FRIEND_OTOMO_INTERVAL_MIN = 60;

  // gacha prices
  static constexpr int NUM_MEDAL_FOR_ONE_GACHA = 5;
  static constexpr int NUM_MEDAL_FOR_11REN_GACHA = 50;
  static constexpr int NUM_DIA_FOR_ONE_GACHA = 3;
  static constexpr int NUM_DIA_FOR_11REN_GACHA = 30;

  // daily quests: positions 0 to NUM_FREE_DAILY_IDX are free, the next three
  // are opened with crystals
  static constexpr int NUM_FREE_DAILY_IDX = 2;
  static constexpr int NUM_DIA_FOR_UNLOCK_DAILY_QUEST_FIRST = 3;
  static constexpr int NUM_DIA_FOR_UNLOCK_DAILY_QUEST_SECOND = 7;
  static constexpr int NUM_DIA_FOR_UNLOCK_DAILY_QUEST_THIRD = 15;

  static constexpr int NUM_COLLECTION_ITEM = 3;
  static constexpr int DEFAULT_DARKNESS_LEVEL = 20;

  // player-item ids (the score reward is "30" and has no constant)
  static constexpr int ID_PLAYER_ITEM_FOR_DIA = 10;
  static constexpr int ID_PLAYER_ITEM_FOR_COIN = 20;
  static constexpr int ID_PLAYER_ITEM_GACHA_MEDAL = 5000;
  static constexpr int ID_PLAYER_ITEM_PET_MEDICINE = 5010;
  static constexpr int ID_PLAYER_ITEM_GACHA_RARE_UP_N = 6000;
  static constexpr int ID_PLAYER_ITEM_GACHA_RARE_UP_G = 6010;
  static constexpr int ID_PLAYER_ITEM_FOR_ARIGATAITO = 6990;

  // field-object ids (one cell of a floor)
  static constexpr int ID_FIELD_OBJECT_RAMDOM = 0;
  static constexpr int ID_FIELD_OBJECT_GROUND_GRASS = 300;
  static constexpr int ID_FIELD_OBJECT_GROUND_SAND = 301;
  static constexpr int ID_FIELD_OBJECT_GROUND_STONE = 302;
  static constexpr int ID_FIELD_OBJECT_ITEM_STAMINA_NIKU = 400;
  static constexpr int ID_FIELD_OBJECT_ENMEY_SLIME = 500;
  static constexpr int ID_FIELD_OBJECT_TRAP_WATER = 600;
  static constexpr int ID_FIELD_OBJECT_TRAP_MAGMA = 601;
  static constexpr int ID_FIELD_OBJECT_TRAP_CAVEIN = 610;
  static constexpr int ID_FIELD_OBJECT_TRAP_PITFALL = 611;
  static constexpr int ID_FIELD_OBJECT_TRAP_EXPLOSION = 612;
  static constexpr int ID_FIELD_OBJECT_TRAP_GAS = 620;
  static constexpr int ID_FIELD_OBJECT_TRAP_POISON = 621;
  static constexpr int ID_FIELD_OBJECT_TRAP_IRON_WIRE = 630;
  static constexpr int ID_FIELD_OBJECT_TRAP_ADHESION_FLOOR = 631;
  static constexpr int ID_FIELD_OBJECT_OBSTACLE_ROCK = 700;
  static constexpr int ID_FIELD_OBJECT_TREASURE_0 = 800;
  static constexpr int ID_FIELD_OBJECT_TREASURE_1 = 801;
  static constexpr int ID_FIELD_OBJECT_TREASURE_2 = 802;
  static constexpr int ID_FIELD_OBJECT_TREASURE_3 = 803;
  static constexpr int ID_FIELD_OBJECT_TREASURE_4 = 804;
  static constexpr int ID_FIELD_OBJECT_BOSS_00 = 810;
  static constexpr int ID_FIELD_OBJECT_BOSS_01 = 811;
  static constexpr int ID_FIELD_OBJECT_BOSS_02 = 812;
  static constexpr int ID_FIELD_OBJECT_BOSS_10 = 813;
  static constexpr int ID_FIELD_OBJECT_BOSS_11 = 814;
  static constexpr int ID_FIELD_OBJECT_BOSS_12 = 815;
  static constexpr int ID_FIELD_OBJECT_BOSS_20 = 816;
  static constexpr int ID_FIELD_OBJECT_BOSS_21 = 817;
  static constexpr int ID_FIELD_OBJECT_BOSS_22 = 818;

  // drops of the boss battle
  static constexpr int ID_DROP_YELLOW = 840;
  static constexpr int ID_DROP_BLUE = 841;
  static constexpr int ID_DROP_RED = 842;
  static constexpr int ID_DROP_GREEN = 843;
  static constexpr int ID_DROP_GRAY_01 = 850;
  static constexpr int ID_DROP_GRAY_02 = 851;
  static constexpr int ID_DROP_STAMINA_MEET = 400;
  static constexpr int ID_DROP_SKILL_BOTTLE = 410;

  // The three collection items of a field, as bits. In the user data the bit
  // 8 marks the field's collection reward as received.
  enum ID_COLLECTION_ITEM : int {
    ID_COLLECTION_ITEM_1 = 1,
    ID_COLLECTION_ITEM_2 = 2,
    ID_COLLECTION_ITEM_3 = 4,
  };

  // The three time-attack medals, as bits. Their reward-received bits in the
  // user data are 8, 16 and 32.
  enum ID_TIMEATTACK_MEDAL : int {
    ID_TIMEATTACK_MEDAL_1 = 1,
    ID_TIMEATTACK_MEDAL_2 = 2,
    ID_TIMEATTACK_MEDAL_3 = 4,
  };

  // Result codes of the server client.
  enum ERROR_CODE : int {
    ERROR_CODE_SUCCESS = 0,
    ERROR_CODE_NO_RESPONSE = 1,
    ERROR_CODE_HTTP_STATUS = 2,
    ERROR_CODE_INVALID_RESPONSE = 3,
    ERROR_CODE_INVALID_SIGNATURE = 4,
    ERROR_CODE_DIA_REFUSED = 5,
    ERROR_CODE_FILE_NOT_WRITABLE = 6,
    ERROR_CODE_PURCHASE_RESULT_1 = 7,
    ERROR_CODE_INVALID_RECEIPT = 8,
    ERROR_CODE_PURCHASE_RESULT_2 = 9,
    ERROR_CODE_MAINTENANCE = 10,
    ERROR_CODE_BACKUP_REFUSED = 11,
    ERROR_CODE_CONNECTION_SEQUENCE = 12,
    ERROR_CODE_APP_TOO_OLD = 13,
    ERROR_CODE_GAME_DATA_TOO_OLD = 14,
  };

  // file names
  static const std::string USER_DATA_FILENAME;
  static const std::string DEFAULT_USER_DATA_FILENAME;
  static const std::string USER_CONFIG_USER_FILENAME;
  static const std::string USER_CONFIG_DEFAULT_FILENAME;
  static const std::string DEBUG_CONFIG_USER_FILENAME;
  static const std::string DEBUG_CONFIG_DEFAULT_FILENAME;
  static const std::string GAME_PARAMETER_FILENAME;
  // only the first archive is read
  static const std::string GAME_DATA_ARCHIVE_FILENAME_01;
  static const std::string GAME_DATA_ARCHIVE_FILENAME_02;
  static const std::string GAME_DATA_ARCHIVE_FILENAME_03;
  static const std::string GAME_DATA_ARCHIVE_FILENAME_04;

  // server, web pages and the game-community service
  static const std::string APP_ID;
  static const std::string URL_PATH_AGREEMENT;
  static const std::string URL_PATH_SPECIAL_COMMERCIAL_TRANSACTION;
  static const std::string URL_PATH_HOW_TO;
  static const std::string URL_PATH_HELP;
  static const std::string URL_PATH_INQUIRY;
  static const std::string COMMUNITY_GAME_SCHEME;
  static const std::string COMMUNITY_GAME_PAGE_ID;

  // fonts
  static const std::string FONT_NAME;
  static const std::string BM_NUMBER_FONT_NAME;
  static const std::string BM_NUMBER_FONT_NAME_02;
  static const std::string BM_NUMBER_FONT_NAME_03;
  static const std::string BM_NUMBER_FONT_NAME_04;
  static const std::string BM_NUMBER_FONT_NAME_05;
  static const std::string BM_NUMBER_FONT_NAME_06;
  static const std::string BM_NUMBER_FONT_NAME_07;
  static const std::string BM_NUMBER_FONT_NAME_08;
  static const std::string BM_NUMBER_FONT_NAME_09;
  static const std::string BM_NUMBER_FONT_NAME_10;

  // text colours
  static constexpr kit::Color4B COLOR_TEXT_DARK_BROWN_1{59, 33, 13, 255};
  static constexpr kit::Color4B COLOR_TEXT_RED_1{191, 11, 11, 255};
  static constexpr kit::Color4B COLOR_TEXT_GRAY_1{160, 160, 160, 255};
  static constexpr kit::Color4B COLOR_TEXT_BRONZE_1{166, 83, 58, 255};
  static constexpr kit::Color4B COLOR_TEXT_SILVER_1{112, 142, 167, 255};
  static constexpr kit::Color4B COLOR_TEXT_GOLD_1{205, 164, 0, 255};
  static constexpr kit::Color4B COLOR_TEXT_BLUE_1{38, 70, 214, 255};

  // Total pet experience at which a pet leaves level n, n = 1 to 29.
  static const std::vector<int> PET_EXP_TABLE;
  // Base stamina percent by pet level 1 to 30.
  static const std::vector<int> PET_STAMINA_TABLE;
  // Letter of a grow or awakening rank 1 to 6.
  static const std::unordered_map<int, std::string> RANK_ID_STR_MAP;
  // Names of the gacha rarities "1" to "3".
  static const std::unordered_map<std::string, std::string> RARE_ID_AND_STR_MAP;
  // Cumulative count of one mineral dug for statue levels 1, 2 and 3, by
  // mineral id; "base" holds the steps of every mineral without a row.
  static const std::unordered_map<std::string, std::vector<int>> SYMBOLS_REQUIRED_STEPS;
  // Dig-speed bonus in percent of statue levels 1, 2 and 3, by the first id of
  // a tool kind ("7000", "8000", "9000").
  static const std::unordered_map<std::string, std::vector<int>> SYMBOLS_TOOLS_SPEED_UP_PER;
  // Darkness setting "暗さ1" to "暗さ6" -> rows {darkness value, first floor,
  // last floor}, floors counted from 1.
  static const std::unordered_map<std::string, std::vector<std::vector<int>>> DARKNESS_DATA;
  // In-app products in shop order: store id, crystals, price text.
  static const std::vector<std::string> INAPP_PRODUCT_IDS;
  static const std::vector<int> INAPP_NUM_DIA;
  static const std::vector<std::string> INAPP_PRICE_DIA;
  // The only flag names the user data accepts.
  static const std::unordered_set<std::string> USER_FLAGS;
  // Pet species that can be fused into any pet.
  static const std::unordered_set<std::string> PET_ID_SETS_GOUSEI_WITH_ALL_PET;
  // Tag of each local notification the game schedules.
  static const std::unordered_map<std::string, int> LOCAL_NOTIFICATION_TAGS;
  // Field id -> the minerals that occur in it, in ascending text order. Only
  // the fields listed here answer without reading the field's files.
  static const std::unordered_map<std::string, std::set<std::string>> FIELD_KOUSEKI_DATA;

  // Settings of the app's configuration (read on every call): the game
  // server's host name, the app's store page and the app's id in the other
  // platform's store.
  static std::string API_DOMAIN();
  static std::string STORE_URL();
  static std::string APPLE_APP_ID();

  // The key material of the deployment, read from the key file that the app's
  // configuration names; empty when there is none. The keys are built from it
  // when needed and never kept.
  static const std::vector<std::string>& KEY_ARRAY_2();
  static const std::string& XOR_KEY();
  static const std::string& STORE_KEY_TABLE();
};

// The data-archive password, built from the key material for each use.
std::string zd_getArchivePassword();

// The folder of downloaded and copied data archives: the writable directory
// followed by "arc/".
std::string zd_getArchiveDir();
// The folder of the field mineral data: the writable directory + "fmd/".
std::string zd_getFieldMineralDataDir();
// The archive's path in the archive folder when it is there, else the
// engine's full path of the bare name (which finds it in the app package).
std::string zd_getArchiveFilepath(const std::string& archiveFileName);

// Development paths next to the source tree, used only on a simulator.
std::string zd_getResourcesDirPath();
std::string zd_getFilesDirPath();
std::string zd_getLayoutEditorPublishDirPath();
