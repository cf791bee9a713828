<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>BatchRun</name>
    <message>
        <source>file %1 of %2: %3</source>
        <translation>Datei %1 von %2: %3</translation>
    </message>
</context>
<context>
    <name>CapsLockWatch</name>
    <message>
        <source>Caps Lock is on: key words are told apart by case</source>
        <translation>Die Feststelltaste ist an: bei Schlüsselwörtern zählt Groß- und Kleinschreibung</translation>
    </message>
</context>
<context>
    <name>DirectoryChooser</name>
    <message>
        <source>&quot;%1&quot; exists and is not a directory</source>
        <translation>„%1“ existiert und ist kein Ordner</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Create directory &quot;%1&quot;?</source>
        <translation>Ordner „%1“ anlegen?</translation>
    </message>
    <message>
        <source>Could not create the directory &quot;%1&quot;</source>
        <translation>Der Ordner „%1“ konnte nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>InfoBox</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>KeyConfirmation</name>
    <message>
        <source>the First Part</source>
        <translation>der Erste Teil</translation>
    </message>
    <message>
        <source>the Second Part</source>
        <translation>der Zweite Teil</translation>
    </message>
    <message>
        <source>the SOffSet Number</source>
        <translation>die SOffSet-Nummer</translation>
    </message>
    <message>
        <source>the OffSet Number</source>
        <translation>die OffSet-Nummer</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 Datei</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>%1 from &quot;%2&quot;</source>
        <translation>%1 aus „%2“</translation>
    </message>
    <message>
        <source>%1 from %2 folders</source>
        <translation>%1 aus %2 Ordnern</translation>
    </message>
    <message>
        <source>%1 typed again is not the same as in the window: nothing was locked. Type it again in the window, then press Encode.</source>
        <translation>%1 stimmt bei der zweiten Eingabe nicht mit dem Fenster überein: nichts wurde verschlossen. Geben Sie dieses Schlüsselwort im Fenster erneut ein und drücken Sie dann Sperren.</translation>
    </message>
    <message>
        <source>%1 typed again are not the same as in the window: nothing was locked. Type them again in the window, then press Encode.</source>
        <translation>%1 stimmen bei der zweiten Eingabe nicht mit dem Fenster überein: nichts wurde verschlossen. Geben Sie diese Schlüsselwörter im Fenster erneut ein und drücken Sie dann Sperren.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Files to lock</source>
        <translation>Zu verschließende Dateien</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Lock and unlock single files with two password parts and two offset words.
Opens the window on PATH: a folder is browsed, a file selected in its folder;
several PATHs are chosen together for one Encode or Decode.</source>
        <translation>Verschließt und öffnet einzelne Dateien mit zwei Kennwortteilen und zwei Versatzwörtern.
Öffnet das Fenster auf PATH: ein Ordner wird durchsucht, eine Datei in ihrem Ordner ausgewählt;
mehrere PATH werden zusammen für ein Sperren oder Öffnen gewählt.</translation>
    </message>
    <message>
        <source>files or folders to open</source>
        <translation>zu öffnende Dateien oder Ordner</translation>
    </message>
</context>
<context>
    <name>tessel::KeyShowToggle</name>
    <message>
        <source>Hide the key words</source>
        <translation>Schlüsselwörter verbergen</translation>
    </message>
    <message>
        <source>Show the key words</source>
        <translation>Schlüsselwörter zeigen</translation>
    </message>
</context>
<context>
    <name>tessel::ProgressDisplay</name>
    <message>
        <source>Cancelling: stopping before anything is changed...</source>
        <translation>Abbrechen: es wird angehalten, bevor etwas geändert wird...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>tessel::StrengthMeter</name>
    <message>
        <source>Key word strength</source>
        <translation>Stärke der Schlüsselwörter</translation>
    </message>
    <message>
        <source>No key words typed yet</source>
        <translation>Noch keine Schlüsselwörter eingegeben</translation>
    </message>
</context>
<context>
    <name>tessel::StrongLockBox</name>
    <message>
        <source>Strong lock: the file is encrypted and authenticated with keys made from the four key words by a slow password hash (Argon2id; AES-256-GCM or XChaCha20-Poly1305). Without the key words it can&apos;t be read, and any change to it is refused when it is opened.
Without it, Encode writes the fixed format, which every program that knows that format can open. Decode opens either kind by itself, unless &quot;Open only strong files&quot; is chosen (in this box&apos;s menu): a fixed file is not authenticated, and anyone who holds one of yours can make another that opens with your key words.</source>
        <translation>Starkes Schloss: die Datei wird mit Schlüsseln verschlüsselt und authentifiziert, die ein langsamer Kennwort-Hash (Argon2id; AES-256-GCM oder XChaCha20-Poly1305) aus den vier Schlüsselwörtern macht. Ohne die Schlüsselwörter kann sie nicht gelesen werden, und jede Änderung an ihr wird beim Öffnen abgelehnt.
Ohne es schreibt Sperren das feste Format, das jedes Programm öffnen kann, das dieses Format kennt. Öffnen öffnet beide Arten von selbst, außer wenn „Nur starke Dateien öffnen“ gewählt ist (im Menü dieses Felds): eine Datei im festen Format ist nicht authentifiziert, und wer eine Ihrer Dateien hat, kann eine andere machen, die sich mit Ihren Schlüsselwörtern öffnet.</translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>Stark</translation>
    </message>
    <message>
        <source>Open only strong files</source>
        <translation>Nur starke Dateien öffnen</translation>
    </message>
</context>
<context>
    <name>tessel::TDirectoryDialog</name>
    <message>
        <source>Select Directory</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Directory name (a new one is created after asking):</source>
        <translation>Ordnername (ein neuer wird nach Rückfrage angelegt):</translation>
    </message>
</context>
<context>
    <name>tessel::TKeyConfirmationDialog</name>
    <message>
        <source>Type the four key words again to lock &quot;%1&quot;.
A file locked with a slip of the finger can&apos;t be opened again.
%2</source>
        <translation>Geben Sie die vier Schlüsselwörter erneut ein, um „%1“ zu verschließen.
Eine mit einem Tippfehler verschlossene Datei lässt sich nicht wieder öffnen.
%2</translation>
    </message>
    <message>
        <source>Type the four key words again to lock %1.
A file locked with a slip of the finger can&apos;t be opened again.
Each file keeps its own name, with %2 after it:
Outer File and the backup File Name are for one file.
%3</source>
        <translation>Geben Sie die vier Schlüsselwörter erneut ein, um %1 zu verschließen.
Eine mit einem Tippfehler verschlossene Datei lässt sich nicht wieder öffnen.
Jede Datei behält ihren eigenen Namen, mit %2 dahinter:
Äußere Datei und der Dateiname der Sicherung gelten für eine Datei.
%3</translation>
    </message>
    <message>
        <source>Confirm the key words</source>
        <translation>Schlüsselwörter bestätigen</translation>
    </message>
</context>
<context>
    <name>tessel::TMainForm</name>
    <message>
        <source>First Part:</source>
        <translation>Erster Teil:</translation>
    </message>
    <message>
        <source>Second Part:</source>
        <translation>Zweiter Teil:</translation>
    </message>
    <message>
        <source>SOffSet Number:</source>
        <translation>SOffSet-Nummer:</translation>
    </message>
    <message>
        <source>OffSet Number:</source>
        <translation>OffSet-Nummer:</translation>
    </message>
    <message>
        <source>&amp;Encode</source>
        <translation>&amp;Sperren</translation>
    </message>
    <message>
        <source>Backup Disabled</source>
        <translation>Keine Kopie</translation>
    </message>
    <message>
        <source>Status of the selected file</source>
        <translation>Zustand der ausgewählten Datei</translation>
    </message>
    <message>
        <source>Owner recorded in the selected locked file</source>
        <translation>In der ausgewählten verschlossenen Datei vermerkter Besitzer</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Abgelehnt</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Laufwerk</translation>
    </message>
    <message>
        <source>The drive whose folders are shown</source>
        <translation>Das Laufwerk, dessen Ordner gezeigt werden</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>Which files the file list shows</source>
        <translation>Welche Dateien die Dateiliste zeigt</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>The folder whose files are listed beside it</source>
        <translation>Der Ordner, dessen Dateien daneben aufgelistet sind</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Files of the browsed folder; select one to see its status, or several to encode or decode together</source>
        <translation>Dateien des durchsuchten Ordners; wählen Sie eine, um ihren Zustand zu sehen, oder mehrere, um sie zusammen zu verschließen oder zu öffnen</translation>
    </message>
    <message>
        <source>Choose the backup folder</source>
        <translation>Ordner der Sicherung wählen</translation>
    </message>
    <message>
        <source>Choose a folder for the backup copy (tick Backup first)</source>
        <translation>Einen Ordner für die Sicherungskopie wählen (zuerst Kopie ankreuzen)</translation>
    </message>
    <message>
        <source>About Tessel</source>
        <translation>Über Tessel</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessel %1&lt;/h3&gt;&lt;p&gt;Locks single files with two password parts and two offset words. Encode replaces a file by a two-layer locked file; Decode gives back its exact bytes.&lt;/p&gt;&lt;p&gt;&lt;b&gt;What the protection is worth.&lt;/b&gt; The fixed format Encode writes by default keeps a casual reader out; it is not strong encryption. Each layer&apos;s key enters the file only through two check bytes stored in its header, so someone who knows the format can open such a file without the key words. With &lt;b&gt;Strong&lt;/b&gt; ticked, Encode writes the strong lock instead: the key comes from the four key words through a slow password hash (Argon2id), and the file is encrypted and authenticated (AES-256-GCM or XChaCha20-Poly1305), so it can&apos;t be read without the key words and any change is refused. It is only as strong as the key words: names, dates and common words are guessed. %3.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Security&lt;/b&gt; overwrites the input with zeros before it goes; on SSDs, copy-on-write file systems and synced folders old copies may remain.&lt;/p&gt;&lt;p&gt;The manual: &lt;tt&gt;man tessel&lt;/tt&gt; for this window, &lt;tt&gt;man tessel-cli&lt;/tt&gt; for the command line%2. Hover over a field for a reminder of what it takes.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessel %1&lt;/h3&gt;&lt;p&gt;Verschließt einzelne Dateien mit zwei Kennwortteilen und zwei Versatzwörtern. Sperren ersetzt eine Datei durch eine zweischichtig verschlossene Datei; Öffnen gibt ihre genauen Bytes zurück.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Was der Schutz wert ist.&lt;/b&gt; Das feste Format, das Sperren in der Grundeinstellung schreibt, hält einen zufälligen Leser fern; es ist keine starke Verschlüsselung. Der Schlüssel jeder Schicht gelangt nur über zwei Prüfbytes in ihrem Dateikopf in die Datei, so dass jemand, der das Format kennt, eine solche Datei ohne die Schlüsselwörter öffnen kann. Mit angekreuztem &lt;b&gt;Stark&lt;/b&gt; schreibt Sperren stattdessen das starke Schloss: der Schlüssel entsteht aus den vier Schlüsselwörtern durch einen langsamen Kennwort-Hash (Argon2id), und die Datei wird verschlüsselt und authentifiziert (AES-256-GCM oder XChaCha20-Poly1305), so dass sie ohne die Schlüsselwörter nicht gelesen werden kann und jede Änderung abgelehnt wird. Sie ist nur so stark wie die Schlüsselwörter: Namen, Daten und gebräuchliche Wörter werden erraten. %3.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Sicherheit&lt;/b&gt; überschreibt die Eingabe mit Nullen, bevor sie verschwindet; auf SSDs, Copy-on-Write-Dateisystemen und synchronisierten Ordnern können alte Kopien bleiben.&lt;/p&gt;&lt;p&gt;Das Handbuch: &lt;tt&gt;man tessel&lt;/tt&gt; für dieses Fenster, &lt;tt&gt;man tessel-cli&lt;/tt&gt; für die Befehlszeile%2. Fahren Sie mit der Maus über ein Feld, um zu lesen, was es aufnimmt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source> (in %1)</source>
        <translation> (in %1)</translation>
    </message>
    <message>
        <source>Outer File:</source>
        <translation>Äußere Datei:</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Besitzer:</translation>
    </message>
    <message>
        <source>Backup:</source>
        <translation>Kopie:</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>File Status:</source>
        <translation>Dateizustand:</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sicherheit</translation>
    </message>
    <message>
        <source>&amp;Decode</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Tessel %1 — %2 — F1: about</source>
        <translation>Tessel %1 — %2 — F1: Info</translation>
    </message>
    <message>
        <source>With the OffSet Number it locks the inner layer.</source>
        <translation>Mit der OffSet-Nummer verschließt es die innere Schicht.</translation>
    </message>
    <message>
        <source>With the SOffSet Number it locks the outer layer.</source>
        <translation>Mit der SOffSet-Nummer verschließt es die äußere Schicht.</translation>
    </message>
    <message>
        <source>With the Second Part it locks the outer layer.</source>
        <translation>Mit dem Zweiten Teil verschließt sie die äußere Schicht.</translation>
    </message>
    <message>
        <source>With the First Part it locks the inner layer.</source>
        <translation>Mit dem Ersten Teil verschließt sie die innere Schicht.</translation>
    </message>
    <message>
        <source>Up to %1 characters.
%2
All four key words are needed to decode.
The eye shows them; they are cleared after a success
unless you keep them (right-click).</source>
        <translation>Bis zu %1 Zeichen.
%2
Alle vier Schlüsselwörter sind zum Öffnen nötig.
Das Auge zeigt sie; nach einem Erfolg werden sie gelöscht,
außer Sie behalten sie (Rechtsklick).</translation>
    </message>
    <message>
        <source>Up to %1 characters, recorded in the locked file
and shown to anyone who selects it; not secret.</source>
        <translation>Bis zu %1 Zeichen, in der verschlossenen Datei vermerkt
und jedem gezeigt, der sie auswählt; nicht geheim.</translation>
    </message>
    <message>
        <source>Double-click &quot;Directory:&quot; or press the button beside the field
to choose a folder for the backup copy (tick Backup first).</source>
        <translation>Doppelklicken Sie auf „Ordner:“ oder drücken Sie den Knopf neben dem Feld,
um einen Ordner für die Sicherungskopie zu wählen (zuerst Kopie ankreuzen).</translation>
    </message>
    <message>
        <source>Keep a copy of the selected file
under the backup File Name in the backup Directory.</source>
        <translation>Eine Kopie der ausgewählten Datei
unter dem Dateinamen der Sicherung im Ordner der Sicherung behalten.</translation>
    </message>
    <message>
        <source>Overwrite the input with zero bytes before deleting it.</source>
        <translation>Die Eingabe vor dem Löschen mit Nullbytes überschreiben.</translation>
    </message>
    <message>
        <source>Keep the key words after Encode and Decode, until Tessel closes</source>
        <translation>Schlüsselwörter nach Sperren und Öffnen behalten, bis Tessel endet</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist; nothing was chosen</source>
        <translation>„%1“ existiert nicht; nichts wurde gewählt</translation>
    </message>
    <message>
        <source>There are no files in &quot;%1&quot;: folders in it and links are left out; nothing was chosen</source>
        <translation>In „%1“ sind keine Dateien: Ordner darin und Verknüpfungen bleiben außen vor; nichts wurde gewählt</translation>
    </message>
    <message>
        <source>%1 files of %2 chosen: Encode or Decode takes them together</source>
        <translation>%1 Dateien aus %2 gewählt: Sperren oder Öffnen nimmt sie zusammen</translation>
    </message>
    <message>
        <source>%1 files of %2 folders chosen: Encode or Decode takes them together</source>
        <translation>%1 Dateien aus %2 Ordnern gewählt: Sperren oder Öffnen nimmt sie zusammen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist</source>
        <translation>„%1“ existiert nicht</translation>
    </message>
    <message>
        <source>Encoding %1...</source>
        <translation>%1 wird verschlossen...</translation>
    </message>
    <message>
        <source>Decoding %1...</source>
        <translation>%1 wird geöffnet...</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Each file took its own name back: Outer File and the backup File Name are for one file.</source>
        <translation>Jede Datei hat ihren eigenen Namen zurückbekommen: Äußere Datei und der Dateiname der Sicherung gelten für eine Datei.</translation>
    </message>
    <message>
        <source>Encoding %1 has ended</source>
        <translation>Das Verschließen von %1 ist beendet</translation>
    </message>
    <message>
        <source>Decoding %1 has ended</source>
        <translation>Das Öffnen von %1 ist beendet</translation>
    </message>
    <message>
        <source>too late to cancel: %1 was already being removed</source>
        <translation>zu spät zum Abbrechen: %1 wurde schon entfernt</translation>
    </message>
    <message>
        <source>%1 of %2 cancelled: %3</source>
        <translation>%1 von %2 abgebrochen: %3</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Verschließen</translation>
    </message>
    <message>
        <source>Decoding</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Tessel: %1</source>
        <translation>Tessel: %1</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 von %2, %3/s</translation>
    </message>
    <message>
        <source>, about %1 s left</source>
        <translation>, noch etwa %1 s</translation>
    </message>
    <message>
        <source>The backup Directory is empty: name the directory for the backup copy</source>
        <translation>Der Ordner der Sicherung ist leer: nennen Sie den Ordner für die Sicherungskopie</translation>
    </message>
    <message>
        <source>The backup File Name is empty: name the file for the backup copy</source>
        <translation>Der Dateiname der Sicherung ist leer: nennen Sie die Datei für die Sicherungskopie</translation>
    </message>
    <message>
        <source>Starts with LOCKED but is too short to be a locked file: Decode refuses it, Encode says File Locked</source>
        <translation>Beginnt mit LOCKED, ist aber zu kurz für eine verschlossene Datei: Öffnen lehnt sie ab, Sperren sagt „Datei verschlossen“</translation>
    </message>
    <message>
        <source>%1 (strong)</source>
        <translation>%1 (stark)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Alt+E</source>
        <translation>Alt+S</translation>
    </message>
    <message>
        <source>Alt+D</source>
        <translation>Alt+F</translation>
    </message>
    <message>
        <source>All files (*.*)|*.*|MsWord (*.doc)|*.doc|Lotus WordPro (*.lwp)|*.lwp|Text (*.txt)|*.txt|C (*.c)|*.c|CPP (*.cpp)|*.cpp|H (*.h)|*.h;*.hpp|Tessel files (*.Tessel)|*.Tessel</source>
        <translation>Alle Dateien (*.*)|*.*|MsWord (*.doc)|*.doc|Lotus WordPro (*.lwp)|*.lwp|Text (*.txt)|*.txt|C (*.c)|*.c|CPP (*.cpp)|*.cpp|H (*.h)|*.h;*.hpp|Tessel-Dateien (*.Tessel)|*.Tessel</translation>
    </message>
    <message>
        <source>files locked with two parts and two offset words</source>
        <translation>Dateien, verschlossen mit zwei Teilen und zwei Versatzwörtern</translation>
    </message>
</context>
</TS>
