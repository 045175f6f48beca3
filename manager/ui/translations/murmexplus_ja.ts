<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>MurmexTexts</name>
    <message>
        <source>NAME</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>TYPE</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>DATE</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>Est. Time :</source>
        <translation>残り時間 :</translation>
    </message>
    <message>
        <source>Elapsed  :</source>
        <translation>経過時間 :</translation>
    </message>
    <message>
        <source>%3.1ldMin</source>
        <translation>%3.1ld分</translation>
    </message>
    <message>
        <source>%3.1ldSec</source>
        <translation>%3.1ld秒</translation>
    </message>
    <message>
        <source>Transfer Rate :</source>
        <translation>転送速度 :</translation>
    </message>
    <message>
        <source>File Size :</source>
        <translation>ファイルサイズ :</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>USB Connecting</source>
        <translation>USB 接続中</translation>
    </message>
    <message>
        <source>%s Version %s</source>
        <translation>%s バージョン %s</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新しいフォルダー</translation>
    </message>
    <message>
        <source>Unknown version
Is this recoder have two record mode(SP/LP)?</source>
        <translation>不明なバージョンです。
このレコーダーには 2 つの録音モード (SP/LP) がありますか?</translation>
    </message>
    <message>
        <source>%d File(s), %dk Free</source>
        <translation>%d 個のファイル、空き %dk</translation>
    </message>
    <message>
        <source>%s already exists.
Do you want to replace it?</source>
        <translation>%s は既に存在します。
置き換えますか?</translation>
    </message>
    <message>
        <source>Murmex PLUS</source>
        <translation>Murmex PLUS</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>準備完了</translation>
    </message>
    <message>
        <source>Can&apos;t found function from DLL</source>
        <translation>DLL に関数が見つかりません。</translation>
    </message>
    <message>
        <source>Can&apos;t found KVCARD.DLL</source>
        <translation>KVCARD.DLL が見つかりません。</translation>
    </message>
    <message>
        <source>Can&apos;t found USB driver.</source>
        <translation>USB ドライバーが見つかりません。</translation>
    </message>
    <message>
        <source>Memory device initialization failed.</source>
        <translation>メモリデバイスの初期化に失敗しました。</translation>
    </message>
    <message>
        <source>USB setting failed.</source>
        <translation>USB の設定に失敗しました。</translation>
    </message>
    <message>
        <source>Unknown version
Flash memory data recognition failed.</source>
        <translation>不明なバージョンです。
フラッシュメモリのデータを認識できませんでした。</translation>
    </message>
    <message>
        <source>USB  initialization failed.</source>
        <translation>USB の初期化に失敗しました。</translation>
    </message>
    <message>
        <source>Can not found file infomation from USB (Folder %s, Message %3.3d)</source>
        <translation>USB にファイル情報が見つかりません (フォルダー %s、メッセージ %3.3d)</translation>
    </message>
    <message>
        <source>Can not write to USB (%8.8X)</source>
        <translation>USB に書き込めません (%8.8X)</translation>
    </message>
    <message>
        <source>Can not update USB system area.</source>
        <translation>USB のシステム領域を更新できません。</translation>
    </message>
    <message>
        <source>Out of message.</source>
        <translation>これ以上メッセージを保存できません。</translation>
    </message>
    <message>
        <source>Can not read from USB (%8.8X)</source>
        <translation>USB から読み込めません (%8.8X)</translation>
    </message>
    <message>
        <source>Can not make file infomation to USB (Folder %s, Free Memory %dK)</source>
        <translation>USB にファイル情報を作成できません (フォルダー %s、空きメモリ %dK)</translation>
    </message>
    <message>
        <source>This file is can not save(Type mismatch) : %s</source>
        <translation>このファイルは保存できません (種類が一致しません) : %s</translation>
    </message>
    <message>
        <source>Can not create file : %s</source>
        <translation>ファイルを作成できません : %s</translation>
    </message>
    <message>
        <source>Can not write file : %s</source>
        <translation>ファイルに書き込めません : %s</translation>
    </message>
    <message>
        <source>Can not read file : %s</source>
        <translation>ファイルを読み込めません : %s</translation>
    </message>
    <message>
        <source>This card&apos;s format cannot keep this file whole : %s</source>
        <translation>このカードの形式ではこのファイルを完全に保存できません : %s</translation>
    </message>
    <message>
        <source>%s : the file is too short to be a WAVE file</source>
        <translation>%s : ファイルが短すぎて WAVE ファイルではありません</translation>
    </message>
    <message>
        <source>%s : not a WAVE file</source>
        <translation>%s : WAVE ファイルではありません</translation>
    </message>
    <message>
        <source>%s : the WAVE file has no format record</source>
        <translation>%s : WAVE ファイルに形式の情報がありません</translation>
    </message>
    <message>
        <source>%s : the WAVE file holds no sound</source>
        <translation>%s : WAVE ファイルに音声がありません</translation>
    </message>
    <message>
        <source>trc.dll not found.</source>
        <translation>trc.dll が見つかりません。</translation>
    </message>
    <message>
        <source>Only PCM 7.2Khz 16Bit Mono

Error </source>
        <translation>PCM 7.2kHz 16 ビット モノラルにのみ対応しています

エラー </translation>
    </message>
    <message>
        <source>ACM Error</source>
        <translation>ACM エラー</translation>
    </message>
    <message>
        <source>Audio Codec access error.</source>
        <translation>オーディオコーデックへのアクセスでエラーが発生しました。</translation>
    </message>
    <message>
        <source>%s decodes to more sound than a WAVE file can hold (4 GB)</source>
        <translation>%s を復号したサウンドは WAVE ファイルに収まる量 (4 GB) を超えます</translation>
    </message>
    <message>
        <source>Can not write a temporary file for %s (%s)</source>
        <translation>%s の一時ファイルを書き込めません (%s)</translation>
    </message>
    <message>
        <source>trc.dll gave a frame of the wrong length; the encoding stops.</source>
        <translation>trc.dll が誤った長さのフレームを返したため、エンコードを中止します。</translation>
    </message>
    <message>
        <source>Can not convert a file into itself : %s</source>
        <translation>ファイルをそれ自身に変換することはできません : %s</translation>
    </message>
    <message>
        <source>WAVE Convert</source>
        <translation>WAVE 変換</translation>
    </message>
    <message>
        <source>Card image %s is smaller than 4 MB.</source>
        <translation>カードイメージ %s のサイズが 4 MB 未満です。</translation>
    </message>
    <message>
        <source>Card image %s: address %u is beyond the card.</source>
        <translation>カードイメージ %s: アドレス %u はカードの範囲外です。</translation>
    </message>
    <message>
        <source>Card image %s: a buffer of %zu bytes cannot hold a block.</source>
        <translation>カードイメージ %s: %zu バイトのバッファーには 1 ブロックが収まりません。</translation>
    </message>
    <message>
        <source>Card image %s: cannot open (%s).</source>
        <translation>カードイメージ %s: 開けません (%s)。</translation>
    </message>
    <message>
        <source>Card image %s: cannot open for writing (%s).</source>
        <translation>カードイメージ %s: 書き込み用に開けません (%s)。</translation>
    </message>
    <message>
        <source>Card image %s: cannot read (%s).</source>
        <translation>カードイメージ %s: 読み込めません (%s)。</translation>
    </message>
    <message>
        <source>Card image %s: cannot write (%s).</source>
        <translation>カードイメージ %s: 書き込めません (%s)。</translation>
    </message>
    <message>
        <source>Card image %s: %llu bytes is not the size of a card (4, 8, 16 or 32 MB).</source>
        <translation>カードイメージ %s: %llu バイトはカードの大きさ (4、8、16、32 MB) ではありません。</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>mxconv.dll not found.</source>
        <translation>mxconv.dll が見つかりません。</translation>
    </message>
    <message>
        <source>Test Error.</source>
        <translation>テストエラーです。</translation>
    </message>
    <message>
        <source>No error.</source>
        <translation>エラーはありません。</translation>
    </message>
    <message>
        <source>Device open fail.
Device driver is not set up properly or device is not attached.</source>
        <translation>デバイスを開けませんでした。
デバイスドライバーが正しく設定されていないか、デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>Device access fail.
Device driver is not set up properly or device is not attached.</source>
        <translation>デバイスにアクセスできませんでした。
デバイスドライバーが正しく設定されていないか、デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>I/O timeout error.
Device is not attached.</source>
        <translation>I/O タイムアウトエラーです。
デバイスが接続されていません。</translation>
    </message>
    <message>
        <source>Timeout occurred when waiting MMC/SSFDC card response.
There is no MMC/SSFDC card.</source>
        <translation>MMC/SSFDC カードの応答を待つ間にタイムアウトしました。
MMC/SSFDC カードがありません。</translation>
    </message>
    <message>
        <source>MMC R1, R2, R3 response has some error.</source>
        <translation>MMC の R1、R2、R3 応答にエラーがあります。</translation>
    </message>
    <message>
        <source>Writing MMC/SSFDC has error.</source>
        <translation>MMC/SSFDC への書き込みでエラーが発生しました。</translation>
    </message>
    <message>
        <source>Timeout. when waiting busy off (during write, erase operation)</source>
        <translation>ビジー状態の解除を待つ間にタイムアウトしました (書き込み、消去の操作中)</translation>
    </message>
    <message>
        <source>Timeout occurred when waiting data token (read operation)</source>
        <translation>データトークンを待つ間にタイムアウトしました (読み込み操作)</translation>
    </message>
    <message>
        <source>CRC mismatch while read operation (read block, read CID/CSD)</source>
        <translation>読み込み操作中に CRC が一致しませんでした (ブロックの読み込み、CID/CSD の読み込み)</translation>
    </message>
    <message>
        <source>Unknown flash memory card</source>
        <translation>不明なフラッシュメモリカードです</translation>
    </message>
    <message>
        <source>Unknown error.</source>
        <translation>不明なエラーです。</translation>
    </message>
    <message>
        <source>Erase fail at SSFDC (bad block)</source>
        <translation>SSFDC の消去に失敗しました (不良ブロック)</translation>
    </message>
    <message>
        <source>Write fail at SSFDC (bad block)</source>
        <translation>SSFDC への書き込みに失敗しました (不良ブロック)</translation>
    </message>
    <message>
        <source>The driver is not enabled.
</source>
        <translation>ドライバーが有効になっていません。
</translation>
    </message>
    <message>
        <source>The specified handle is invalid.
</source>
        <translation>指定されたハンドルは無効です。
</translation>
    </message>
    <message>
        <source>The system is unable to allocate resources.
</source>
        <translation>システムがリソースを割り当てられません。
</translation>
    </message>
    <message>
        <source>At least one flag is invalid.
</source>
        <translation>少なくとも 1 つのフラグが無効です。
</translation>
    </message>
    <message>
        <source>At least one parameter is invalid.
</source>
        <translation>少なくとも 1 つのパラメーターが無効です。
</translation>
    </message>
    <message>
        <source>The requested operation cannot be performed.
</source>
        <translation>要求された操作は実行できません。
</translation>
    </message>
    <message>
        <source>The stream header specified in pash is currently in use and cannot be unprepared.
</source>
        <translation>pash で指定されたストリームヘッダーは使用中のため、準備を解除できません。
</translation>
    </message>
    <message>
        <source>The stream header specified in pash is currently not prepared by the acmStreamPrepareHeader function.
</source>
        <translation>pash で指定されたストリームヘッダーは acmStreamPrepareHeader 関数で準備されていません。
</translation>
    </message>
    <message>
        <source>The conversion stopped before the end of the sound.
</source>
        <translation>サウンドの最後まで達する前に変換が止まりました。
</translation>
    </message>
    <message>
        <source>Can not read the sound data</source>
        <translation>音声データを読み込めません</translation>
    </message>
    <message>
        <source>PC File</source>
        <translation>PCファイル</translation>
    </message>
    <message>
        <source>recovered the card&apos;s directory from its recovery copy</source>
        <translation>カードのディレクトリを予備のコピーから復元しました</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Volume</source>
        <translation>ボリューム</translation>
    </message>
    <message>
        <source>copy failed</source>
        <translation>コピーに失敗しました</translation>
    </message>
    <message>
        <source>copied, but the original could not be removed</source>
        <translation>コピーしましたが、元のファイルを削除できませんでした</translation>
    </message>
    <message>
        <source>there is no home folder for the trash</source>
        <translation>ごみ箱を置くホームフォルダがありません</translation>
    </message>
    <message>
        <source>the trash %1 cannot be made</source>
        <translation>ごみ箱 %1 を作成できません</translation>
    </message>
    <message>
        <source>MXD voice file</source>
        <translation>MXD 音声ファイル</translation>
    </message>
</context>
<context>
    <name>murmex::ui::CDirTreeView</name>
    <message>
        <source>PC Folders</source>
        <translation>PC のフォルダー</translation>
    </message>
</context>
<context>
    <name>murmex::ui::CFileListView</name>
    <message>
        <source>PC Files</source>
        <translation>PC のファイル</translation>
    </message>
</context>
<context>
    <name>murmex::ui::CIconMenu</name>
    <message>
        <source>Connect</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>フォルダー</translation>
    </message>
    <message>
        <source>ToVr</source>
        <translation>VR へ</translation>
    </message>
    <message>
        <source>ToPC</source>
        <translation>PC へ</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>TTS</source>
        <translation>TTS</translation>
    </message>
    <message>
        <source>All</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>murmex::ui::CMainFrame</name>
    <message>
        <source>Status</source>
        <translation>ステータス</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>コンピューター</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>開く(&amp;O)</translation>
    </message>
    <message>
        <source>Convert to WAVE</source>
        <translation>WAVE に変換</translation>
    </message>
    <message>
        <source>Convert MXD file to  WAVE file.</source>
        <translation>MXD ファイルを WAVE ファイルに変換します。</translation>
    </message>
    <message>
        <source>Convert to MXD</source>
        <translation>MXD に変換</translation>
    </message>
    <message>
        <source>Convert WAVE file to  MXD file.</source>
        <translation>WAVE ファイルを MXD ファイルに変換します。</translation>
    </message>
    <message>
        <source>Convert to MXD (encoder library)</source>
        <translation>MXD に変換 (エンコーダーライブラリ)</translation>
    </message>
    <message>
        <source>Open Card &amp;Image…</source>
        <translation>カードイメージを開く(&amp;I)…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>切り取り(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>コピー(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>貼り付け(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>すべて選択(&amp;A)</translation>
    </message>
    <message>
        <source>Lar&amp;ge Icons</source>
        <translation>大きいアイコン(&amp;G)</translation>
    </message>
    <message>
        <source>S&amp;mall Icons</source>
        <translation>小さいアイコン(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;List</source>
        <translation>一覧(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Details</source>
        <translation>詳細(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>最新の情報に更新(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>ツールバー(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>ステータスバー(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;About Murmex PLUS…</source>
        <translation>Murmex PLUS のバージョン情報(&amp;A)…</translation>
    </message>
    <message>
        <source>Next Pane</source>
        <translation>次のペイン</translation>
    </message>
    <message>
        <source>Previous Pane</source>
        <translation>前のペイン</translation>
    </message>
    <message>
        <source>Murmex Test Mode file(*.tmf)</source>
        <translation>Murmex テストモードファイル(*.tmf)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>ディレクトリ</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>ツールバー</translation>
    </message>
    <message>
        <source>About Murmex PLUS</source>
        <translation>Murmex PLUS のバージョン情報</translation>
    </message>
    <message>
        <source>Copyright (C) the Murmex developers. GPL-3.0-or-later.
Product version %1</source>
        <translation>Copyright (C) the Murmex developers. GPL-3.0-or-later.
製品バージョン %1</translation>
    </message>
    <message>
        <source>%1: a folder cannot go into itself</source>
        <translation>%1: フォルダーをそれ自身の中に入れることはできません</translation>
    </message>
    <message numerus="yes">
        <source>%n clipboard entries are not local files</source>
        <translation>
            <numerusform>クリップボードの %n 個の項目はローカルファイルではありません</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Delete %n item(s) permanently?</source>
        <translation>
            <numerusform>%n 個の項目を完全に削除しますか?</numerusform>
        </translation>
    </message>
    <message>
        <source>Could not delete:</source>
        <translation>削除できませんでした:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be a name.</source>
        <translation>「%1」は名前に使用できません。</translation>
    </message>
    <message>
        <source>%1 already exists.</source>
        <translation>%1 は既に存在します。</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2</source>
        <translation>%1 を開けませんでした: %2</translation>
    </message>
    <message>
        <source>xdg-open could not be started</source>
        <translation>xdg-open を起動できません</translation>
    </message>
    <message>
        <source>xdg-open ended with status %1</source>
        <translation>xdg-open が状態 %1 で終了しました</translation>
    </message>
    <message>
        <source>&amp;Up One Folder</source>
        <translation>1 つ上のフォルダ(&amp;U)</translation>
    </message>
    <message>
        <source>No card reached. File → Open Card Image… opens a card image.</source>
        <translation>カードに接続できません。ファイル → カードイメージを開く… でカードイメージを開けます。</translation>
    </message>
    <message numerus="yes">
        <source>Delete %n message(s) from the card? They cannot be brought back.</source>
        <translation>
            <numerusform>カードから %n 件のメッセージを削除しますか? 元に戻すことはできません。</numerusform>
        </translation>
    </message>
    <message>
        <source>A job is running: the files were not sent to the recorder.</source>
        <translation>処理の実行中です: ファイルはレコーダーに送られませんでした。</translation>
    </message>
    <message>
        <source>The recorder is not connected: the files were not sent to it.</source>
        <translation>レコーダーが接続されていません: ファイルは送られませんでした。</translation>
    </message>
    <message>
        <source>A job is running: the messages were not copied.</source>
        <translation>処理の実行中です: メッセージはコピーされませんでした。</translation>
    </message>
    <message>
        <source>The recorder is not connected: the messages were not copied.</source>
        <translation>レコーダーが接続されていません: メッセージはコピーされませんでした。</translation>
    </message>
    <message>
        <source>Drop the messages onto a folder.</source>
        <translation>メッセージはフォルダーの上にドロップしてください。</translation>
    </message>
    <message>
        <source>A job is running: the dropped files were not opened.</source>
        <translation>処理の実行中です: ドロップされたファイルは開かれませんでした。</translation>
    </message>
    <message>
        <source>The card can only be read: the files were not sent to it.</source>
        <translation>このカードは読み取り専用です。ファイルは送られませんでした。</translation>
    </message>
    <message>
        <source>A block of the card&apos;s system area can no longer be rewritten, so the card can only be read. Copy its messages to the PC, then reformat the card.</source>
        <translation>カードのシステム領域のブロックを書き換えられなくなったため、このカードは読み取り専用です。メッセージをPCにコピーしてから、カードをフォーマットし直してください。</translation>
    </message>
    <message>
        <source>The card can only be read.</source>
        <translation>このカードは読み取り専用です。</translation>
    </message>
    <message>
        <source>Card reader connected.</source>
        <translation>カードリーダーが接続されました。</translation>
    </message>
    <message>
        <source>Card reader removed.</source>
        <translation>カードリーダーが取り外されました。</translation>
    </message>
</context>
<context>
    <name>murmex::ui::CVRListView</name>
    <message>
        <source>Recorder</source>
        <translation>レコーダー</translation>
    </message>
</context>
<context>
    <name>murmex::ui::ConvertDialog</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>変換</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>進行状況</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>パーセント</translation>
    </message>
</context>
<context>
    <name>murmex::ui::FolderTreeModel</name>
    <message>
        <source>Computer</source>
        <translation>コンピューター</translation>
    </message>
</context>
<context>
    <name>murmex::ui::ListPane</name>
    <message>
        <source>%1 Columns</source>
        <translation>%1 の列</translation>
    </message>
</context>
<context>
    <name>murmex::ui::NameEncodingMenu</name>
    <message>
        <source>&amp;Automatic</source>
        <translation>自動(&amp;A)</translation>
    </message>
    <message>
        <source>&amp;Japanese (CP932)</source>
        <translation>日本語 (CP932)(&amp;J)</translation>
    </message>
    <message>
        <source>Chinese, &amp;Simplified (CP936)</source>
        <translation>簡体字中国語 (CP936)(&amp;S)</translation>
    </message>
    <message>
        <source>Chinese, &amp;Traditional (CP950)</source>
        <translation>繁体字中国語 (CP950)(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Korean (CP949)</source>
        <translation>韓国語 (CP949)(&amp;K)</translation>
    </message>
    <message>
        <source>&amp;Western European (CP1252)</source>
        <translation>西ヨーロッパ言語 (CP1252)(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Names on the Card</source>
        <translation>カード上の名前の文字コード(&amp;N)</translation>
    </message>
</context>
<context>
    <name>murmex::ui::ReplaceBox</name>
    <message>
        <source>On the PC: %1, %2</source>
        <translation>PC 上: %1、%2</translation>
    </message>
    <message>
        <source>On the recorder: %1, %2</source>
        <translation>レコーダー上: %1、%2</translation>
    </message>
</context>
<context>
    <name>murmex::ui::SelectModeDialog</name>
    <message>
        <source>SP</source>
        <translation>SP</translation>
    </message>
    <message>
        <source>LP</source>
        <translation>LP</translation>
    </message>
    <message>
        <source>Select Mode</source>
        <translation>モードの選択</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>murmex::ui::TransferProgressDialog</name>
    <message>
        <source>File Size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>Transfer Rate</source>
        <translation>転送速度</translation>
    </message>
    <message>
        <source>Elapsed</source>
        <translation>経過時間</translation>
    </message>
    <message>
        <source>Est. Time</source>
        <translation>残り時間</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>パーセント</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>進行状況</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>murmex::ui::WaveConvertDialog</name>
    <message>
        <source>WAVE Convert</source>
        <translation>WAVE 変換</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>段階</translation>
    </message>
    <message>
        <source>In Wave Format Name</source>
        <translation>入力 WAVE 形式名</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>ステップ</translation>
    </message>
    <message>
        <source>Out Wave Format Name</source>
        <translation>出力 WAVE 形式名</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
</TS>
