// The string table, one row a line in the order of the ids; %1, %2, %3 are filled with QString::arg. The
// texts are UTF-8 and must stay byte for byte as they are: the two spaces in string 4 and the trailing space
// are part of the progress caption.
#include "StringTable.h"

#include <iterator>

namespace klvj {
namespace {

struct StringRow {
    int id;
    const char* text;
};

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
    {28, "変換を終了しました: 変換 %1 件、失敗 %2 件"},
    {29, "変換を中止しました: 変換 %1 件、失敗 %2 件、未処理 %3 件"},
    {30, "ヘルプ ファイルが見つかりません。\n%1"},
    {31, "ヘルプ ファイルを開けません。\n%1"},
    {32, "コピー(&C)"},
    {33, "保存(&S)..."},
    {34, "テキスト ファイル (*.txt)"},
    {35, "ファイルを保存できません。\n%1"},
    {36, "変換できなかったファイル.txt"},
    {37, "変換できなかったファイルの一覧を保存"},
    {50, "OK"},
    {51, "Cancel"},
    {52, "中止"},
    {53, "バージョン情報"},
    {101, "ファイル(&F)"},
    {102, "変換(&C)"},
    {104, "ヘルプ(&H)"},
    {110, "終了(&X)"},
    {111, "ソフトウェアを終了します"},
    {120, "変換(&C)"},
    {121, "選択されているフォルダ内のRAW画像を変換します"},
    {140, "コンバータ ヘルプ(&H)"},
    {141, "ヘルプファイルを表示します"},
    {150, "バージョン情報(&A)..."},
    {151, "バージョン情報を表示します"},
    {200, "変換|選択されているフォルダ内のRAW画像を変換します"},
    {210, "選択|フォルダの選択画面を表示します"},
};

} // namespace

QString LoadStr(int id)
{
    for (const StringRow& row : kStrings)
        if (row.id == id)
            return QString::fromUtf8(row.text);
    return {};
}

QString GetShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace klvj
