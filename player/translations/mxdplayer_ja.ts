<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>murmex::player::PlayerWindow</name>
    <message>
        <source>Position</source>
        <translation>再生位置</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>再生</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>一時停止</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>開く(&amp;O)...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>終了(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Option</source>
        <translation>オプション(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Repeat</source>
        <translation>繰り返し再生(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;About MXDPlayer...</source>
        <translation>MXDPlayer のバージョン情報(&amp;A)...</translation>
    </message>
    <message>
        <source>File can not found : %1</source>
        <translation>ファイルが見つかりません : %1</translation>
    </message>
    <message>
        <source>trc.dll not found.</source>
        <translation>trc.dll が見つかりません。</translation>
    </message>
    <message>
        <source>Murmex Sound file(*.mxd);;All Files(*.*)</source>
        <translation>Murmex サウンド ファイル(*.mxd);;すべてのファイル(*.*)</translation>
    </message>
    <message>
        <source>About MXDPlayer</source>
        <translation>MXDPlayer のバージョン情報</translation>
    </message>
    <message>
        <source>%1 version %2</source>
        <translation>%1 バージョン %2</translation>
    </message>
    <message>
        <source>OLE initialization failed.  Make sure that the OLE libraries are the correct version.</source>
        <translation>OLE の初期化に失敗しました。OLE ライブラリのバージョンが正しいことを確認してください。</translation>
    </message>
    <message>
        <source>Code %2.2X : %8.llu</source>
        <translation>コード %2.2X : %8.llu</translation>
    </message>
    <message>
        <source> , First Code Pos : %.1llu:%2.2llu:%2.2lluSec(%7.7Xh) , Last Code Pos : %.1llu:%2.2llu:%2.2lluSec(%7.7Xh)
</source>
        <translation> , 最初の位置 : %.1llu:%2.2llu:%2.2llu秒(%7.7Xh) , 最後の位置 : %.1llu:%2.2llu:%2.2llu秒(%7.7Xh)
</translation>
    </message>
    <message>
        <source>
80h Code Count : %llu</source>
        <translation>
80h コード数 : %llu</translation>
    </message>
    <message>
        <source>This is not an MXD file : %1</source>
        <translation>MXD ファイルではありません : %1</translation>
    </message>
</context>
</TS>
