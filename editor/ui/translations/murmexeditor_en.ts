<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>EditorTexts</name>
    <message>
        <source>ボイスデータが残ります。保存しますか？</source>
        <translation>The voice data has not been saved. Save it?</translation>
    </message>
    <message>
        <source>ボイスデータが残ります。 保存しますか？</source>
        <translation>The voice data has not been saved. Save it?</translation>
    </message>
    <message>
        <source>保存しないボイスデータが残ります。録音を始まりますか？</source>
        <translation>The voice data has not been saved. Start recording anyway?</translation>
    </message>
    <message>
        <source>録音を始まります。</source>
        <translation>Recording starts now.</translation>
    </message>
    <message>
        <source>クリップボードにデータが残ります。 保存しますか？</source>
        <translation>The clipboard holds data. Save it?</translation>
    </message>
    <message>
        <source>音声データと違うタイプで録音したファイルです</source>
        <translation>This file was recorded in another format than the voice data.</translation>
    </message>
    <message>
        <source>ファイルを読み.......</source>
        <translation>Reading the file.......</translation>
    </message>
    <message>
        <source>保存中.......</source>
        <translation>Saving.......</translation>
    </message>
    <message>
        <source>作業中.......</source>
        <translation>Working.......</translation>
    </message>
    <message>
        <source>作業中.........</source>
        <translation>Working.........</translation>
    </message>
</context>
<context>
    <name>MessageBoxNames</name>
    <message>
        <source>質問</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>情報</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>murmex::editor::ui::ClipBordWindow</name>
    <message>
        <source>メニュー</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>クリップボード(&amp;C)</source>
        <translation>&amp;Clipboard</translation>
    </message>
    <message>
        <source>再生(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>停止(&amp;T)</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>クリップボードに保存(&amp;S)</source>
        <translation>&amp;Save Clipboard</translation>
    </message>
    <message>
        <source>クリップボードから読込(&amp;O)</source>
        <translation>L&amp;oad Clipboard</translation>
    </message>
    <message>
        <source>クリップボード(マウスの右のボタンを押してメニューを開けます。)</source>
        <translation>Clipboard (press a mouse button to open its menu)</translation>
    </message>
    <message>
        <source>クリップボード</source>
        <translation>Clipboard</translation>
    </message>
</context>
<context>
    <name>murmex::editor::ui::EditorWindow</name>
    <message>
        <source>編集窓(マウスを引いて選ぶとかマウスの右のボタンを押してメニューを開けます。)</source>
        <translation>Waveform (drag the mouse to select, or press the right mouse button to open the menu)</translation>
    </message>
    <message>
        <source>編集窓</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>再生</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>一時停止</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>繰り返し機能 OFF</source>
        <translation>Loop OFF</translation>
    </message>
    <message>
        <source>繰り返し機能</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Play Time</source>
        <translation>Play Time</translation>
    </message>
    <message>
        <source>メニュー</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)</source>
        <translation>Save &amp;As</translation>
    </message>
    <message>
        <source>圧縮保存</source>
        <translation>Compressed Save</translation>
    </message>
    <message>
        <source>Save As GSM610</source>
        <translation>Save As GSM610</translation>
    </message>
    <message>
        <source>閉じる(&amp;X)</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>コントロール(&amp;C)</source>
        <translation>&amp;Control</translation>
    </message>
    <message>
        <source>クリップボード</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>情報(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>繰り返し機能&#x3000;ON</source>
        <translation>Loop ON</translation>
    </message>
    <message>
        <source>ボイスレコーダーの録音を聞き、切り取り、貼り付け、保存します。</source>
        <translation>Listen to, cut, paste and save voice recordings.</translation>
    </message>
</context>
</TS>
