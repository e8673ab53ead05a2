// The string table, one row a line in the order of the ids; %1, %2, %3 are filled with QString::arg. The
// Japanese texts are the program's own and must stay byte for byte as they are (the two spaces in string 4
// and the trailing space are part of the progress caption); the English table gives each of them its
// English form under the same id, with the same placeholders, accelerators and hint bars.
#include "StringTable.h"

#include <span>

namespace klvj {
namespace {

// One row of a table: the id a caller asks for and its text as a UTF-8 literal. Rows are found by
// a linear scan, so the ids need not be sorted, and they are not. If an id appeared twice, only
// its first row would ever be returned.
struct StringRow {
    int id;
    const char* text;
};

// The Japanese table. LoadStr reads it for any language other than English, and for an English
// lookup whose id kEnglish lacks. Its row order is also what StringIds reports for Japanese.
constexpr StringRow kStrings[] = {
    {1, "フォルダを選択してください"},
    {2, "このフォルダには画像が存在しません"},
    {3, "警告"},
    {4, "変換中...  残り: "},
    {5, "エラーステータス"},
    {10, "ZYL T7700、ZYL T7100のオリジナルRAW画像は、そのまま残ります"},
    {11, "ZYL T7700、ZYL T7100以外のRAW画像は、変換の対象から除外されます"},
    {12, "変換したいRAW画像が保存されているフォルダ"},
    {13, "変換したRAW画像を保存するフォルダ"},
    {14, "変換中です"},
    {15, "変換できなかった画像があります..."},
    {16, "変換したいRAW画像が保存されているフォルダを指定してください"},
    {17, "変換したRAW画像を保存するフォルダを指定してください"},
    {20, "対応していないカメラのファイル"},
    {21, "RAW ファイルではありません"},
    {22, "壊れたファイル"},
    {23, "読み込めません"},
    {24, "書き込めません"},
    {25, "メモリ不足"},
    {26, "保存先のフォルダを作成できません。\n%1"},
    {27, "保存先のフォルダに書き込めません。\n%1"},
    {30, "ヘルプ ファイルが見つかりません。\n%1"},
    {31, "ヘルプを表示するブラウザーを起動できませんでした。\n次のファイルをブラウザーで開いてください:\n%1"},
    {32, "コピー(&C)"},
    {33, "保存(&S)..."},
    {34, "テキスト ファイル (*.txt)"},
    {35, "ファイルを保存できません。\n%1"},
    {36, "変換できなかったファイル.txt"},
    {37, "変換できなかったファイルの一覧を保存"},
    {38, "ディスクの空き容量が足りません"},
    {39, "読み込み中にファイルが変更されました"},
    {40, "書き込み後の検証で内容が一致しませんでした (出力は削除しました)"},
    {41, "出力ファイル名が重複しています"},
    {42, "フォルダの中を読み込めません"},
    {43, "変換元のフォルダが見つかりません。\n%1"},
    {44, "変換元のフォルダの中を読み込めません (%2)。\n%1"},
    {45, "このフォルダには画像が存在しません。サブフォルダにある %2 "
         "個の画像を変換するには、「変換」メニューの「サブフォルダも変換する」をオンにしてください。\n%1"},
    {46, "フォルダはフルパスで指定してください (例: %2)。\n%1"},
    {47, "変換元がフォルダではありません。\n%1"},
    {48, "保存先のフォルダを開けません。\n%1"},
    {49, "出力ファイル名が重複しています (%1 と同じ出力先)"},
    {60, "変換を終了しました: "},
    {61, "変換を中止しました: "},
    {62, "ディスクの空き容量が足りないため中止しました: "},
    {63, "変換 %1 件"},
    {64, "スキップ %1 件"},
    {65, "失敗 %1 件"},
    {66, "未処理 %1 件"},
    {67, "検証済み %1 件"},
    {68, "サブフォルダ内の未変換 %1 件"},
    {69, "、"},
    {70, " (所要時間 %1)"},
    {71, "%1 秒"},
    {72, "%1 分 %2 秒"},
    {50, "OK"},
    {51, "Cancel"},
    {52, "中止"},
    {53, "バージョン情報"},
    {101, "ファイル(&F)"},
    {102, "変換(&C)"},
    {104, "ヘルプ(&H)"},
    {110, "終了(&X)"},
    {111, "ソフトウェアを終了します"},
    {112, "保存先のフォルダを開く(&O)"},
    {113, "変換したファイルのある保存先のフォルダをファイル マネージャーで開きます"},
    {120, "変換(&C)"},
    {121, "選択されているフォルダ内のRAW画像を変換します"},
    {122, "既存の QRF ファイルを上書きする(&O)"},
    {123, "保存先に同じ名前の QRF ファイルがあるとき置き換えます (オフにすると変換せずにスキップします)"},
    {124, "サブフォルダも変換する(&S)"},
    {125, "変換元のサブフォルダの画像も変換し、保存先に同じフォルダ構成で保存します"},
    {126, "変換後に検証する(&V)"},
    {127, "書き込んだ QRF ファイルを読み直して、内容が正しいことを確かめます"},
    {140, "コンバータ ヘルプ(&H)"},
    {141, "ヘルプファイルを表示します"},
    {150, "バージョン情報(&A)..."},
    {151, "バージョン情報を表示します"},
    {200, "変換|選択されているフォルダ内のRAW画像を変換します"},
    {210, "選択|フォルダの選択画面を表示します"},
    {220, "変換中です。変換を中止して終了しますか？\n変換中のファイルが終わってから終了します。"},
    {221, "確認"},
    {222, "変換を中止しています: "},
    {223, "変換を中止して終了します: "},
    {224, "変換中の %1 件が終わるのを待っています..."},
    {225, "まもなく終わります..."},
    {160, "言語 / Language(&L)"},
    {161, "日本語(&J)"},
    {162, "メニューやメッセージを日本語で表示します"},
    {163, "English(&E)"},
    {164, "メニューやメッセージを英語で表示します (Show the program in English)"},
    {300, "アクセス権がありません"},
    {301, "見つかりません"},
    {302, "ディスクが読み取り専用です"},
    {303, "ディスクの読み書きでエラーが発生しました"},
    {304, "ディスクの空き容量が足りません"},
    {305, "ディスクの使用量の上限 (クォータ) を超えています"},
    {306, "名前が長すぎます"},
    {307, "開いているファイルが多すぎます"},
    {308, "シンボリック リンクが循環しています"},
    {309, "フォルダではありません"},
    {80, "空のファイル (0 バイト。コピーが途中で止まった可能性があります)"},
    {81, "出力先に同じ名前のフォルダがあります"},
};

// The same ids in English.
constexpr StringRow kEnglish[] = {
    {1, "Choose a folder"},
    {2, "This folder holds no images"},
    {3, "Warning"},
    {4, "Converting... remaining:"},
    {5, "Files not converted"},
    {10, "The original RAW images of the ZYL T7700 and ZYL T7100 are left as they are"},
    {11, "RAW images of cameras other than the ZYL T7700 and ZYL T7100 are not converted"},
    {12, "Folder that holds the RAW images to convert"},
    {13, "Folder to save the converted images in"},
    {14, "Converting"},
    {15, "Some images could not be converted..."},
    {16, "Name the folder that holds the RAW images to convert"},
    {17, "Name the folder to save the converted images in"},
    {20, "File of a camera that is not supported"},
    {21, "Not a RAW file"},
    {22, "Damaged file"},
    {23, "Cannot be read"},
    {24, "Cannot be written"},
    {25, "Out of memory"},
    {26, "The destination folder cannot be created.\n%1"},
    {27, "The destination folder cannot be written to.\n%1"},
    {30, "The help file was not found.\n%1"},
    {31, "No browser could be started to show the help.\nOpen this file in a browser:\n%1"},
    {32, "&Copy"},
    {33, "&Save..."},
    {34, "Text files (*.txt)"},
    {35, "The file cannot be saved.\n%1"},
    {36, "Files not converted.txt"},
    {37, "Save the list of files not converted"},
    {38, "Not enough free disk space"},
    {39, "The file changed while it was being read"},
    {40, "Reading back after writing found different contents (the output was removed)"},
    {41, "Same output file name as another file"},
    {42, "The folder's contents cannot be read"},
    {43, "The source folder was not found.\n%1"},
    {44, "The source folder's contents cannot be read (%2).\n%1"},
    {45, "This folder holds no images. To convert the %2 images in its subfolders, turn on \"Convert "
         "subfolders too\" in the Convert menu.\n%1"},
    {46, "Give the folder as a full path (for example %2).\n%1"},
    {47, "The source is not a folder.\n%1"},
    {48, "The destination folder cannot be opened.\n%1"},
    {49, "Same output file name as another file (the output of %1)"},
    {60, "Conversion finished: "},
    {61, "Conversion stopped: "},
    {62, "Stopped because the disk is full: "},
    {63, "%1 converted"},
    {64, "%1 skipped"},
    {65, "%1 failed"},
    {66, "%1 not started"},
    {67, "%1 verified"},
    {68, "%1 in subfolders not converted"},
    {69, ", "},
    {70, " (took %1)"},
    {71, "%1 s"},
    {72, "%1 min %2 s"},
    {50, "OK"},
    {51, "Cancel"},
    {52, "Stop"},
    {53, "About"},
    {101, "&File"},
    {102, "&Convert"},
    {104, "&Help"},
    {110, "E&xit"},
    {111, "Closes the program"},
    {112, "&Open the destination folder"},
    {113, "Opens the destination folder with the converted files in the file manager"},
    {120, "&Convert"},
    {121, "Converts the RAW images in the chosen folder"},
    {122, "&Overwrite existing QRF files"},
    {123,
     "Replaces a QRF file of the same name in the destination (off: the file is skipped, not converted)"},
    {124, "Convert &subfolders too"},
    {125, "Converts the images in the source's subfolders too and saves them in the same folders under the "
          "destination"},
    {126, "&Verify after converting"},
    {127, "Reads each written QRF file back to make sure its contents are right"},
    {140, "Converter &help"},
    {141, "Shows the help page"},
    {150, "&About..."},
    {151, "Shows the version information"},
    {200, "Convert|Converts the RAW images in the chosen folder"},
    {210, "Choose|Shows the folder chooser"},
    {160, "&Language"},
    {161, "日本語(&J)"},
    {162, "Shows the program in Japanese"},
    {163, "&English"},
    {164, "Shows the program in English"},
    {300, "permission denied"},
    {301, "not found"},
    {302, "the disk is read-only"},
    {303, "the disk reported an input/output error"},
    {304, "the disk is full"},
    {305, "the disk quota is exceeded"},
    {306, "the name is too long"},
    {307, "too many files are open"},
    {308, "the symbolic links lead in a circle"},
    {309, "not a folder"},
    {220, "A conversion is running. Stop it and close the program?\nIt closes once the files under way are "
          "finished."},
    {221, "Confirm"},
    {222, "Stopping the conversion: "},
    {223, "Stopping the conversion, then closing: "},
    {224, "waiting for the files under way to finish (%1 left)..."},
    {225, "finishing..."},
    {80, "Empty file (0 bytes; probably a copy that was interrupted)"},
    {81, "A folder of the output's name is in the way"},
};

// A linear scan of about a hundred rows per call, cheap enough for captions and messages. It
// returns the first row with a matching id, or nullptr when the table has none.
const StringRow* Find(std::span<const StringRow> table, int id)
{
    for (const StringRow& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

QString LoadStr(int id, Language language)
{
    // Only Language::English consults kEnglish. Every other language starts from a null row and
    // goes straight to the Japanese lookup below.
    const StringRow* row = language == Language::English ? Find(kEnglish, id) : nullptr;
    // An id without its English form shows in Japanese rather than as nothing.
    if (!row)
        row = Find(kStrings, id);
    // The literal is read as UTF-8 into a fresh QString. An id missing from both tables yields an
    // empty QString, not an error, so a caller can detect it with isEmpty().
    return row ? QString::fromUtf8(row->text) : QString();
}

// Asks TextLanguage() at every call instead of caching it. After the language changes, the next
// lookup already returns the other table's text, which is what the forms' LanguageChange handlers
// rely on when they reload their captions.
QString LoadStr(int id)
{
    return LoadStr(id, TextLanguage());
}

// The list follows each table's own row order, and the two orders differ. For example, ids 220 to
// 225 come before 160 in the Japanese table but after 309 in the English one. Callers that compare
// the two lists should compare them as sets.
std::vector<int> StringIds(Language language)
{
    std::vector<int> ids;
    // The conditional picks a std::span over one of the two arrays, so a single loop serves both
    // languages without copying any rows.
    for (const StringRow& row : language == Language::English ? std::span(kEnglish) : std::span(kStrings))
        ids.push_back(row.id);
    return ids;
}

// Splits at the first bar only. For id 210's English text "Choose|Shows the folder chooser", this
// returns "Choose". A hint without a bar, including an empty one, is returned whole. A hint
// starting with a bar gives an empty short part.
QString GetShortHint(const QString& hint)
{
    // indexOf returns -1 when there is no bar, which is the case the comparison below tests.
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

// The counterpart of GetShortHint. For id 200 in English, "Convert|Converts the RAW images in the
// chosen folder" yields "Converts the RAW images in the chosen folder".
QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    // mid(bar + 1) starts just past the first bar, so any later bars stay part of the long text. A
    // hint ending in a bar gives an empty long part.
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace klvj
