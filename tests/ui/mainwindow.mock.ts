<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Travlen_MainWindow</name>
    <message>
        <source>Travlen Mirrowscape</source>
        <translation>Travlen Spiegelbild</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+J</translation>
    </message>
    <message>
        <source>Export GPS from the selected movie to a file</source>
        <translation>GPS des Films exportieren</translation>
    </message>
</context>
</TS>
