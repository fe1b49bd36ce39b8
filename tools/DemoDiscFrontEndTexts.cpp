// The front end's texts in English and French: the menus' page and the
// system page, written into the front-end level's language files.
#include "tools/DemoDiscFrontEndParts.h"

#include "engine/core/Orvan_GetHashID.h"
#include "tools/DemoDiscSaveAssets.h"
#include "tools/LocalisedTextWriter.h"

namespace
{
// Builds the localised text pages that one language needs and adds them to a chunk writer. Both
// languages sit side by side in constant tables of key, English and French, so a text is added or
// renamed for both in one row. A helper turns a table into hashed ids with the text of the chosen
// language, and the public function hands the result to the page writer, once for the menus and
// once for the system texts. A third page, for the save banner, skips the tables because its ids
// are ready-made constants.
struct Entry
{
    // Only the hash of this name goes into the page, so changing a key here breaks every lookup
    // that still uses the old spelling. Keys must differ even where a translation is the same:
    // FE_YES and FE_ON are both "Oui" in French but "Yes" and "On" in English.
    const char* pszKey;
    // UTF-16 text, passed on unchanged. In the MENU_CREDITS rows that includes the line breaks and
    // the '+' or '-' that starts each line.
    const char16_t* pwszEnglish;
    const char16_t* pwszFrench;
};

// The menus' texts. Keys the game itself looks up come first.
const Entry MENU_TEXTS[] = {
    {"MENU_QUITBOX_QUITGAME", u"Leave the level and save your game?", u"Quitter le niveau et sauvegarder ?"},
    {"MENU_QUITBOX_QUITNOSAVE", u"Leave the level without saving?", u"Quitter le niveau sans sauvegarder ?"},
    {"MENU_QUITBOX_QUITEPISODE", u"Leave this episode?", u"Quitter cet \u00e9pisode ?"},
    {"MENU_QUITBOX_PLAYER_DROPOUT", u"Player 2 leaves the game?", u"Le joueur 2 quitte la partie ?"},
    {"MENU_PROFILE_LABEL_EMPTY", u"Empty", u"Vide"},
    {"PROFILE_ENTER_NAME", u"Enter your name", u"Entrez votre nom"},
    {"MENU_EPISODE_NAME_FAR", u"1  The Farm", u"1  La ferme"},
    {"MENU_EPISODE_NAME_TOW", u"2  The Town", u"2  La ville"},
    {"MENU_EPISODE_NAME_FIN", u"16  The Finale", u"16  Le final"},
    {"DOSK_LOCATION_GARDEN", u"The Garden", u"Le jardin"},
    {"DOSK_LOCATION_GAMEHUB", u"The Games Room", u"La salle de jeux"},
    {"DOSK_LOCATION_HOUSE", u"The House", u"La maison"},
    {"FE_TITLE", u"DOSKINS", u"DOSKINS"},
    {"HUD_CHECKPOINT", u"Checkpoint", u"Point de contr\u00f4le"},
    {"FE_SUBTITLE", u"The demo", u"La d\u00e9mo"},
    {"FE_PRESS_A", u"Press A to start", u"Appuyez sur A"},
    {"FE_MAIN_MENU", u"Main menu", u"Menu principal"},
    {"FE_PLAY", u"Play", u"Jouer"},
    {"FE_EPISODES", u"Episodes", u"\u00c9pisodes"},
    {"FE_PROFILES", u"Saved games", u"Sauvegardes"},
    {"FE_OPTIONS", u"Options", u"Options"},
    {"FE_CREDITS", u"Credits", u"Cr\u00e9dits"},
    {"FE_QUIT", u"Quit", u"Quitter"},
    {"FE_BACK", u"Back", u"Retour"},
    {"FE_YES", u"Yes", u"Oui"},
    {"FE_NO", u"No", u"Non"},
    {"FE_OK", u"OK", u"OK"},
    {"FE_QUIT_ASK", u"Quit the game?", u"Quitter le jeu ?"},
    {"FE_KEYS", u"Arrows: move    Space: choose    Ctrl: back", u"Fl\u00e8ches : aller   Espace : OK   Ctrl : retour"},
    {"FE_KEYS_NO_BACK", u"Arrows: move    Space: choose", u"Fl\u00e8ches : aller   Espace : OK"},
    {"FE_AUDIO", u"Sound", u"Son"},
    {"FE_CONTROLS", u"Controls", u"Commandes"},
    {"FE_SFX_VOLUME", u"Effects", u"Effets"},
    {"FE_MUSIC_VOLUME", u"Music", u"Musique"},
    {"FE_SPEECH_VOLUME", u"Voices", u"Voix"},
    {"FE_SUBTITLES", u"Subtitles", u"Sous-titres"},
    {"FE_AUTOSAVE", u"Autosave", u"Sauvegarde auto"},
    {"FE_VIBRATION", u"Vibration", u"Vibrations"},
    {"FE_INVERT_X", u"Camera: invert left-right", u"Cam\u00e9ra : inverser G/D"},
    {"FE_INVERT_Y", u"Camera: invert up-down", u"Cam\u00e9ra : inverser H/B"},
    {"FE_SPEED_X", u"Camera: turn speed", u"Cam\u00e9ra : vitesse"},
    {"FE_SPEED_Y", u"Camera: tilt speed", u"Cam\u00e9ra : inclinaison"},
    {"FE_ACCEPT", u"Accept", u"Valider"},
    {"FE_CANCEL", u"Cancel", u"Annuler"},
    {"FE_ON", u"On", u"Oui"},
    {"FE_OFF", u"Off", u"Non"},
    {"FE_LOCKED", u"Finish the episode to play it again here", u"Terminez l'\u00e9pisode pour le rejouer ici"},
    {"FE_CHOOSE_EPISODE", u"Left and right: choose    A: play", u"Gauche et droite : choisir    A : jouer"},
    {"FE_PAUSED", u"Paused", u"Pause"},
    {"FE_RESUME", u"Resume", u"Reprendre"},
    {"FE_SAVE_GAME", u"Save game", u"Sauvegarder"},
    {"FE_LEAVE_LEVEL", u"Leave level", u"Quitter le niveau"},
    {"FE_SAVE_DATA", u"Save data", u"Donn\u00e9es de sauvegarde"},
    {"FE_NEW_GAME", u"New game", u"Nouvelle partie"},
    {"FE_LOAD_GAME", u"Load game", u"Charger une partie"},
    {"FE_CHOOSE_SLOT", u"Choose a slot for your game", u"Choisissez un emplacement"},
    {"FE_CHOOSE_LOAD", u"Choose the game to load", u"Choisissez la partie \u00e0 charger"},
    {"FE_SLOT_1", u"Slot 1", u"Emplacement 1"},
    {"FE_SLOT_2", u"Slot 2", u"Emplacement 2"},
    {"FE_SLOT_3", u"Slot 3", u"Emplacement 3"},
    {"FE_IN_USE", u"in use", u"occup\u00e9"},
    {"FE_OVERWRITE", u"This slot holds a game. Overwrite it?", u"Cet emplacement contient une partie. L'\u00e9craser ?"},
    {"FE_SAVING", u"Saving... Do not turn the power off.", u"Sauvegarde... N'\u00e9teignez pas la console."},
    {"FE_LOADING", u"Loading...", u"Chargement..."},
    {"FE_DAMAGED", u"This saved game is damaged and cannot be loaded.", u"Cette sauvegarde est endommag\u00e9e."},
    {"FE_NO_ROOM", u"There is not enough room to save. The game will not be saved.",
     u"Il n'y a pas assez de place. La partie ne sera pas sauvegard\u00e9e."},
    {"FE_SAVE_FAILED", u"The game could not be saved.", u"La partie n'a pas pu \u00eatre sauvegard\u00e9e."},
    {"FE_PAGE_NOT_LOADED", u"This page could not be loaded from the disc.",
     u"Cette page n'a pas pu \u00eatre lue sur le disque."},
    {"FE_LEVEL_NOT_LOADED", u"This level could not be loaded from the disc:",
     u"Ce niveau n'a pas pu \u00eatre lu sur le disque :"},
    {"FE_NAME_TAKEN", u"That name is already used.", u"Ce nom est d\u00e9j\u00e0 pris."},
    {"FE_CONNECT_REMOTE", u"Please connect the Vela Remote.", u"Veuillez connecter la t\u00e9l\u00e9commande Vela."},
    {"FE_CONNECT_POD", u"Please connect the Pod.", u"Veuillez connecter le Pod."},
    {"FE_SPACE", u"Space", u"Espace"},
    {"FE_DELETE", u"Delete", u"Effacer"},
    {"FE_CAPITALS", u"Aa", u"Aa"},
    {"FE_DONE", u"Done", u"Fini"},
    {"FE_NAME_FIRST", u"Type a name first, then choose Done", u"Tapez d'abord un nom, puis Fini"},
    {"FE_CREDITS_TITLE", u"Credits", u"Cr\u00e9dits"},
    {"FE_EPISODE_DONE", u"Episode complete", u"\u00c9pisode termin\u00e9"},
    {"FE_TIME_YOURS", u"Your time", u"Votre temps"},
    {"FE_TIME_TARGET", u"Time to beat", u"Temps \u00e0 battre"},
    {"FE_TIME_BEST", u"Best time", u"Meilleur temps"},
    {"FE_SAVED", u"Game saved.", u"Partie sauvegard\u00e9e."},
    {"FE_LOADING_LEVEL", u"Loading", u"Chargement"},
    {"MENU_CREDITS_01", u"++DOSKINS\n-the demo", u"++DOSKINS\n-la d\u00e9mo"},
    {"MENU_CREDITS_02", u"+Made by\n-the Dosk team", u"+R\u00e9alis\u00e9 par\n-l'\u00e9quipe Dosk"},
    {"MENU_CREDITS_03", u"+Pictures, sounds and music\n-drawn and played by code", u"+Images, sons et musique\n-dessin\u00e9s et jou\u00e9s par le code"},
    {"MENU_CREDITS_04", u"+Places\n-the yard\n-the court at dusk", u"+Lieux\n-la cour\n-la cour au cr\u00e9puscule"},
    {"MENU_CREDITS_05", u"+Menu font\n-DejaVu Sans", u"+Police des menus\n-DejaVu Sans"},
    {"MENU_CREDITS_06", u"+Thank you for playing", u"+Merci d'avoir jou\u00e9"},
};

// The system page: the corrupt save text.
const Entry SYSTEM_TEXTS[] = {
    {"SYSTEM_CORRUPT", u"The save data is corrupted and will be deleted.", u"Les donn\u00e9es de sauvegarde sont endommag\u00e9es."},
};

// Turns uCount rows into id and text pairs for a single language. The count must not exceed the
// table's length, since the rows are read through a bare pointer.
std::vector<LocalisedTextWriter_String> Strings(const Entry* pxEntries, size_t uCount, bool bFrench)
{
    // Rows are appended in table order, so entry i of the result comes from row i. AddTexts relies
    // on this when it changes an entry by its index.
    std::vector<LocalisedTextWriter_String> x;
    // The id is the same in both languages and only the text differs: the row FE_BACK gives "Back"
    // when bFrench is false and "Retour" when it is true, under one hash. Repeated keys are not
    // looked for, so two rows with the same key would give two entries with the same id.
    for (size_t i = 0; i < uCount; ++i)
        x.push_back({Orvan_GetHashID(pxEntries[i].pszKey), bFrench ? pxEntries[i].pwszFrench : pxEntries[i].pwszEnglish});
    // A count of zero gives an empty list.
    return x;
}
} // namespace

// Each call adds one language. The page ids are the same whatever bFrench is, so nothing in them
// tells the languages apart, and the caller has to keep the two apart by the writer it passes.
void DemoDiscFrontEnd::AddTexts(ChunkFileWriter& rxWriter, bool bFrench)
{
    // std::size takes the row count from the array itself, so a new row in MENU_TEXTS is included
    // without any other change here.
    LocalisedTextWriter_AddPage(rxWriter, 1, TEXT_PAGE_MENUS, Strings(MENU_TEXTS, std::size(MENU_TEXTS), bFrench));
    // The system page: the corrupt-data text under the id the game asks for.
    std::vector<LocalisedTextWriter_String> xSystem = Strings(SYSTEM_TEXTS, std::size(SYSTEM_TEXTS), bFrench);
    // Replaces the hash Strings made from "SYSTEM_CORRUPT", so that key never reaches the page and
    // serves only as a label in the table. The index ties this id to the first row of
    // SYSTEM_TEXTS: a row put before it would take the id instead, while rows added after it keep
    // their hashed keys.
    xSystem[0].uHash = 0x800CECBD;
    // Has to follow the change of id above, as the list is handed over here as it stands.
    LocalisedTextWriter_AddPage(rxWriter, 1, TEXT_PAGE_SYSTEM, xSystem);
    // The save banner's title and comment.
    LocalisedTextWriter_AddPage(rxWriter, 1, DEMO_DISC_BANNER_PAGE,
                                {{DEMO_DISC_BANNER_TITLE, u"Doskins"},
                                 {DEMO_DISC_BANNER_COMMENT, bFrench ? u"Partie sauvegard\u00e9e" : u"Saved game"}});
}
