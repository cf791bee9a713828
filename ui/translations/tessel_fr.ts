<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>BatchRun</name>
    <message>
        <source>file %1 of %2: %3</source>
        <translation>fichier %1 sur %2 : %3</translation>
    </message>
</context>
<context>
    <name>CapsLockWatch</name>
    <message>
        <source>Caps Lock is on: key words are told apart by case</source>
        <translation>Le verrouillage des majuscules est actif : les mots clés distinguent majuscules et minuscules</translation>
    </message>
</context>
<context>
    <name>DirectoryChooser</name>
    <message>
        <source>&quot;%1&quot; exists and is not a directory</source>
        <translation>« %1 » existe et n’est pas un dossier</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Create directory &quot;%1&quot;?</source>
        <translation>Créer le dossier « %1 » ?</translation>
    </message>
    <message>
        <source>Could not create the directory &quot;%1&quot;</source>
        <translation>Le dossier « %1 » n’a pas pu être créé</translation>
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
        <translation>Première partie</translation>
    </message>
    <message>
        <source>the Second Part</source>
        <translation>Deuxième partie</translation>
    </message>
    <message>
        <source>the SOffSet Number</source>
        <translation>Numéro SOffSet</translation>
    </message>
    <message>
        <source>the OffSet Number</source>
        <translation>Numéro OffSet</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 et %2</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 fichier</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>%1 from &quot;%2&quot;</source>
        <translation>%1 de « %2 »</translation>
    </message>
    <message>
        <source>%1 from %2 folders</source>
        <translation>%1 de %2 dossiers</translation>
    </message>
    <message>
        <source>%1 typed again is not the same as in the window: nothing was locked. Type it again in the window, then press Encode.</source>
        <translation>%1 : la nouvelle saisie diffère de celle de la fenêtre : rien n’a été verrouillé. Saisissez ce mot à nouveau dans la fenêtre, puis appuyez sur Verrouiller.</translation>
    </message>
    <message>
        <source>%1 typed again are not the same as in the window: nothing was locked. Type them again in the window, then press Encode.</source>
        <translation>%1 : les nouvelles saisies diffèrent de celles de la fenêtre : rien n’a été verrouillé. Saisissez ces mots à nouveau dans la fenêtre, puis appuyez sur Verrouiller.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Files to lock</source>
        <translation>Fichiers à verrouiller</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Dossier</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Lock and unlock single files with two password parts and two offset words.
Opens the window on PATH: a folder is browsed, a file selected in its folder;
several PATHs are chosen together for one Encode or Decode.</source>
        <translation>Verrouille et ouvre des fichiers un à un avec deux parties de mot de passe et deux mots de décalage.
Ouvre la fenêtre sur PATH : un dossier est parcouru, un fichier sélectionné dans son dossier ;
plusieurs PATH sont choisis ensemble pour un seul Verrouiller ou Ouvrir.</translation>
    </message>
    <message>
        <source>files or folders to open</source>
        <translation>fichiers ou dossiers à ouvrir</translation>
    </message>
</context>
<context>
    <name>tessel::KeyShowToggle</name>
    <message>
        <source>Hide the key words</source>
        <translation>Masquer les mots clés</translation>
    </message>
    <message>
        <source>Show the key words</source>
        <translation>Afficher les mots clés</translation>
    </message>
</context>
<context>
    <name>tessel::ProgressDisplay</name>
    <message>
        <source>Cancelling: stopping before anything is changed...</source>
        <translation>Annulation : arrêt avant que rien ne soit modifié...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>tessel::StrengthMeter</name>
    <message>
        <source>Key word strength</source>
        <translation>Solidité des mots clés</translation>
    </message>
    <message>
        <source>No key words typed yet</source>
        <translation>Aucun mot clé saisi pour l’instant</translation>
    </message>
</context>
<context>
    <name>tessel::StrongLockBox</name>
    <message>
        <source>Strong lock: the file is encrypted and authenticated with keys made from the four key words by a slow password hash (Argon2id; AES-256-GCM or XChaCha20-Poly1305). Without the key words it can&apos;t be read, and any change to it is refused when it is opened.
Without it, Encode writes the fixed format, which every program that knows that format can open. Decode opens either kind by itself, unless &quot;Open only strong files&quot; is chosen (in this box&apos;s menu): a fixed file is not authenticated, and anyone who holds one of yours can make another that opens with your key words.</source>
        <translation>Verrou fort : le fichier est chiffré et authentifié avec des clés tirées des quatre mots clés par un hachage de mot de passe lent (Argon2id ; AES-256-GCM ou XChaCha20-Poly1305). Sans les mots clés, il ne peut pas être lu, et toute modification est refusée à son ouverture.
Sans lui, Verrouiller écrit le format fixe, que tout programme qui connaît ce format peut ouvrir. Ouvrir ouvre les deux sortes de lui-même, sauf si « N’ouvrir que les fichiers forts » est choisi (dans le menu de cette case) : un fichier au format fixe n’est pas authentifié, et quiconque détient l’un des vôtres peut en faire un autre qui s’ouvre avec vos mots clés.</translation>
    </message>
    <message>
        <source>Strong</source>
        <translation>Fort</translation>
    </message>
    <message>
        <source>Open only strong files</source>
        <translation>N’ouvrir que les fichiers forts</translation>
    </message>
</context>
<context>
    <name>tessel::TDirectoryDialog</name>
    <message>
        <source>Select Directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Directory name (a new one is created after asking):</source>
        <translation>Nom du dossier (un nouveau est créé après confirmation) :</translation>
    </message>
</context>
<context>
    <name>tessel::TKeyConfirmationDialog</name>
    <message>
        <source>Type the four key words again to lock &quot;%1&quot;.
A file locked with a slip of the finger can&apos;t be opened again.
%2</source>
        <translation>Saisissez à nouveau les quatre mots clés pour verrouiller « %1 ».
Un fichier verrouillé après une faute de frappe ne peut plus être ouvert.
%2</translation>
    </message>
    <message>
        <source>Type the four key words again to lock %1.
A file locked with a slip of the finger can&apos;t be opened again.
Each file keeps its own name, with %2 after it:
Outer File and the backup File Name are for one file.
%3</source>
        <translation>Saisissez à nouveau les quatre mots clés pour verrouiller %1.
Un fichier verrouillé après une faute de frappe ne peut plus être ouvert.
Chaque fichier garde son propre nom, suivi de %2 :
Fichier externe et le Nom de fichier de la sauvegarde valent pour un seul fichier.
%3</translation>
    </message>
    <message>
        <source>Confirm the key words</source>
        <translation>Confirmer les mots clés</translation>
    </message>
</context>
<context>
    <name>tessel::TMainForm</name>
    <message>
        <source>First Part:</source>
        <translation>Première partie :</translation>
    </message>
    <message>
        <source>Second Part:</source>
        <translation>Deuxième partie :</translation>
    </message>
    <message>
        <source>SOffSet Number:</source>
        <translation>Numéro SOffSet :</translation>
    </message>
    <message>
        <source>OffSet Number:</source>
        <translation>Numéro OffSet :</translation>
    </message>
    <message>
        <source>&amp;Encode</source>
        <translation>&amp;Verrouiller</translation>
    </message>
    <message>
        <source>Backup Disabled</source>
        <translation>Pas de copie</translation>
    </message>
    <message>
        <source>Status of the selected file</source>
        <translation>État du fichier sélectionné</translation>
    </message>
    <message>
        <source>Owner recorded in the selected locked file</source>
        <translation>Titulaire inscrit dans le fichier verrouillé sélectionné</translation>
    </message>
    <message>
        <source>Refused</source>
        <translation>Refusé</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>The drive whose folders are shown</source>
        <translation>Le lecteur dont les dossiers sont affichés</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Type de fichier</translation>
    </message>
    <message>
        <source>Which files the file list shows</source>
        <translation>Les fichiers que la liste affiche</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>The folder whose files are listed beside it</source>
        <translation>Le dossier dont les fichiers sont listés à côté</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Files of the browsed folder; select one to see its status, or several to encode or decode together</source>
        <translation>Fichiers du dossier parcouru ; sélectionnez-en un pour voir son état, ou plusieurs pour les verrouiller ou les ouvrir ensemble</translation>
    </message>
    <message>
        <source>Choose the backup folder</source>
        <translation>Choisir le dossier de sauvegarde</translation>
    </message>
    <message>
        <source>Choose a folder for the backup copy (tick Backup first)</source>
        <translation>Choisir un dossier pour la copie de sauvegarde (cochez d’abord Copie)</translation>
    </message>
    <message>
        <source>About Tessel</source>
        <translation>À propos de Tessel</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessel %1&lt;/h3&gt;&lt;p&gt;Locks single files with two password parts and two offset words. Encode replaces a file by a two-layer locked file; Decode gives back its exact bytes.&lt;/p&gt;&lt;p&gt;&lt;b&gt;What the protection is worth.&lt;/b&gt; The fixed format Encode writes by default keeps a casual reader out; it is not strong encryption. Each layer&apos;s key enters the file only through two check bytes stored in its header, so someone who knows the format can open such a file without the key words. With &lt;b&gt;Strong&lt;/b&gt; ticked, Encode writes the strong lock instead: the key comes from the four key words through a slow password hash (Argon2id), and the file is encrypted and authenticated (AES-256-GCM or XChaCha20-Poly1305), so it can&apos;t be read without the key words and any change is refused. It is only as strong as the key words: names, dates and common words are guessed. %3.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Security&lt;/b&gt; overwrites the input with zeros before it goes; on SSDs, copy-on-write file systems and synced folders old copies may remain.&lt;/p&gt;&lt;p&gt;The manual: &lt;tt&gt;man tessel&lt;/tt&gt; for this window, &lt;tt&gt;man tessel-cli&lt;/tt&gt; for the command line%2. Hover over a field for a reminder of what it takes.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessel %1&lt;/h3&gt;&lt;p&gt;Verrouille des fichiers un à un avec deux parties de mot de passe et deux mots de décalage. Verrouiller remplace un fichier par un fichier verrouillé à deux couches ; Ouvrir en rend les octets exacts.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Ce que vaut la protection.&lt;/b&gt; Le format fixe que Verrouiller écrit par défaut tient à l’écart un lecteur de passage ; ce n’est pas un chiffrement fort. La clé de chaque couche n’entre dans le fichier que par deux octets de contrôle rangés dans son en-tête, si bien que quelqu’un qui connaît le format peut ouvrir un tel fichier sans les mots clés. Avec &lt;b&gt;Fort&lt;/b&gt; coché, Verrouiller écrit à la place le verrou fort : la clé vient des quatre mots clés par un hachage de mot de passe lent (Argon2id), et le fichier est chiffré et authentifié (AES-256-GCM ou XChaCha20-Poly1305), si bien qu’il ne peut pas être lu sans les mots clés et que toute modification est refusée. Il n’est fort que comme les mots clés : noms, dates et mots courants se devinent. %3.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Sécurité&lt;/b&gt; écrase l’entrée avec des zéros avant qu’elle disparaisse ; sur les SSD, les systèmes de fichiers à copie sur écriture et les dossiers synchronisés, d’anciennes copies peuvent subsister.&lt;/p&gt;&lt;p&gt;Le manuel : &lt;tt&gt;man tessel&lt;/tt&gt; pour cette fenêtre, &lt;tt&gt;man tessel-cli&lt;/tt&gt; pour la ligne de commande%2. Survolez un champ pour un rappel de ce qu’il attend.&lt;/p&gt;</translation>
    </message>
    <message>
        <source> (in %1)</source>
        <translation> (dans %1)</translation>
    </message>
    <message>
        <source>Outer File:</source>
        <translation>Fichier externe :</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Titulaire :</translation>
    </message>
    <message>
        <source>Backup:</source>
        <translation>Copie :</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>Dossier :</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>Nom de fichier :</translation>
    </message>
    <message>
        <source>File Status:</source>
        <translation>État du fichier :</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>Sécurité</translation>
    </message>
    <message>
        <source>&amp;Decode</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>Tessel %1 — %2 — F1: about</source>
        <translation>Tessel %1 — %2 — F1 : à propos</translation>
    </message>
    <message>
        <source>With the OffSet Number it locks the inner layer.</source>
        <translation>Avec le Numéro OffSet, il verrouille la couche interne.</translation>
    </message>
    <message>
        <source>With the SOffSet Number it locks the outer layer.</source>
        <translation>Avec le Numéro SOffSet, il verrouille la couche externe.</translation>
    </message>
    <message>
        <source>With the Second Part it locks the outer layer.</source>
        <translation>Avec la Deuxième partie, il verrouille la couche externe.</translation>
    </message>
    <message>
        <source>With the First Part it locks the inner layer.</source>
        <translation>Avec la Première partie, il verrouille la couche interne.</translation>
    </message>
    <message>
        <source>Up to %1 characters.
%2
All four key words are needed to decode.
The eye shows them; they are cleared after a success
unless you keep them (right-click).</source>
        <translation>Jusqu’à %1 caractères.
%2
Les quatre mots clés sont nécessaires pour ouvrir.
L’œil les affiche ; ils sont effacés après une réussite
sauf si vous les gardez (clic droit).</translation>
    </message>
    <message>
        <source>Up to %1 characters, recorded in the locked file
and shown to anyone who selects it; not secret.</source>
        <translation>Jusqu’à %1 caractères, inscrits dans le fichier verrouillé
et montrés à quiconque le sélectionne ; pas secret.</translation>
    </message>
    <message>
        <source>Double-click &quot;Directory:&quot; or press the button beside the field
to choose a folder for the backup copy (tick Backup first).</source>
        <translation>Double-cliquez sur « Dossier : » ou appuyez sur le bouton à côté du champ
pour choisir un dossier pour la copie de sauvegarde (cochez d’abord Copie).</translation>
    </message>
    <message>
        <source>Keep a copy of the selected file
under the backup File Name in the backup Directory.</source>
        <translation>Garder une copie du fichier sélectionné
sous le Nom de fichier de sauvegarde dans le Dossier de sauvegarde.</translation>
    </message>
    <message>
        <source>Overwrite the input with zero bytes before deleting it.</source>
        <translation>Écraser l’entrée avec des octets nuls avant de la supprimer.</translation>
    </message>
    <message>
        <source>Keep the key words after Encode and Decode, until Tessel closes</source>
        <translation>Garder les mots clés après Verrouiller et Ouvrir, jusqu’à la fermeture de Tessel</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist; nothing was chosen</source>
        <translation>« %1 » n’existe pas ; rien n’a été choisi</translation>
    </message>
    <message>
        <source>There are no files in &quot;%1&quot;: folders in it and links are left out; nothing was chosen</source>
        <translation>Il n’y a aucun fichier dans « %1 » : ses dossiers et les liens sont laissés de côté ; rien n’a été choisi</translation>
    </message>
    <message>
        <source>%1 files of %2 chosen: Encode or Decode takes them together</source>
        <translation>%1 fichiers de %2 choisis : Verrouiller ou Ouvrir les prend ensemble</translation>
    </message>
    <message>
        <source>%1 files of %2 folders chosen: Encode or Decode takes them together</source>
        <translation>%1 fichiers de %2 dossiers choisis : Verrouiller ou Ouvrir les prend ensemble</translation>
    </message>
    <message>
        <source>&quot;%1&quot; does not exist</source>
        <translation>« %1 » n’existe pas</translation>
    </message>
    <message>
        <source>Encoding %1...</source>
        <translation>Verrouillage de %1...</translation>
    </message>
    <message>
        <source>Decoding %1...</source>
        <translation>Ouverture de %1...</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>Each file took its own name back: Outer File and the backup File Name are for one file.</source>
        <translation>Chaque fichier a repris son propre nom : Fichier externe et le Nom de fichier de la sauvegarde valent pour un seul fichier.</translation>
    </message>
    <message>
        <source>Encoding %1 has ended</source>
        <translation>Le verrouillage de %1 est terminé</translation>
    </message>
    <message>
        <source>Decoding %1 has ended</source>
        <translation>L’ouverture de %1 est terminée</translation>
    </message>
    <message>
        <source>too late to cancel: %1 was already being removed</source>
        <translation>trop tard pour annuler : %1 était déjà en cours de suppression</translation>
    </message>
    <message>
        <source>%1 of %2 cancelled: %3</source>
        <translation>%1 de %2 annulé : %3</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Verrouillage</translation>
    </message>
    <message>
        <source>Decoding</source>
        <translation>Ouverture</translation>
    </message>
    <message>
        <source>Tessel: %1</source>
        <translation>Tessel : %1</translation>
    </message>
    <message>
        <source>%1 of %2, %3/s</source>
        <translation>%1 sur %2, %3/s</translation>
    </message>
    <message>
        <source>, about %1 s left</source>
        <translation>, encore environ %1 s</translation>
    </message>
    <message>
        <source>The backup Directory is empty: name the directory for the backup copy</source>
        <translation>Le Dossier de sauvegarde est vide : nommez le dossier de la copie de sauvegarde</translation>
    </message>
    <message>
        <source>The backup File Name is empty: name the file for the backup copy</source>
        <translation>Le Nom de fichier de sauvegarde est vide : nommez le fichier de la copie de sauvegarde</translation>
    </message>
    <message>
        <source>Starts with LOCKED but is too short to be a locked file: Decode refuses it, Encode says File Locked</source>
        <translation>Commence par LOCKED mais est trop court pour être un fichier verrouillé : Ouvrir le refuse, Verrouiller dit « Fichier verrouillé »</translation>
    </message>
    <message>
        <source>%1 (strong)</source>
        <translation>%1 (fort)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Alt+E</source>
        <translation>Alt+V</translation>
    </message>
    <message>
        <source>Alt+D</source>
        <translation>Alt+O</translation>
    </message>
    <message>
        <source>All files (*.*)|*.*|MsWord (*.doc)|*.doc|Lotus WordPro (*.lwp)|*.lwp|Text (*.txt)|*.txt|C (*.c)|*.c|CPP (*.cpp)|*.cpp|H (*.h)|*.h;*.hpp|Tessel files (*.Tessel)|*.Tessel</source>
        <translation>Tous les fichiers (*.*)|*.*|MsWord (*.doc)|*.doc|Lotus WordPro (*.lwp)|*.lwp|Texte (*.txt)|*.txt|C (*.c)|*.c|CPP (*.cpp)|*.cpp|H (*.h)|*.h;*.hpp|Fichiers Tessel (*.Tessel)|*.Tessel</translation>
    </message>
    <message>
        <source>files locked with two parts and two offset words</source>
        <translation>des fichiers verrouillés avec deux parties et deux mots de décalage</translation>
    </message>
</context>
</TS>
