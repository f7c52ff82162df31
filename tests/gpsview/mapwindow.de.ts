<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MapLocationWidget</name>
    <message>
        <source>Please connect to the Internet to see the location of your story.</source>
        <comment>Message in HTML page</comment>
        <translation>Bitte verbinde dich mit dem Internet, um den Ort deiner Story zu sehen.</translation>
    </message>
    <message>
        <source>Problem loading the Map.</source>
        <comment>Error message in HTML page</comment>
        <translation>Problem beim Laden der Karte.</translation>
    </message>
</context>
<context>
    <name>MapPlacesWidget</name>
    <message>
        <source>Please connect to the Internet to see the location of your story.</source>
        <comment>Message in HTML page</comment>
        <translation>Bitte verbinde dich mit dem Internet &lt;jetzt&gt;, um den Ort deiner Story zu sehen.</translation>
    </message>
</context>
<context>
    <name>QHostInfo</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
</TS>
