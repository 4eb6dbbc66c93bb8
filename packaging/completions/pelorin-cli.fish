# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for pelorin-cli: its options, and the values of those that
# take one; the formats are asked of the program itself (--list-formats).

function __pelorin_cli_formats
    set -l program (commandline -opc)[1]
    # ID<TAB>Key<TAB>list text<TAB>extension<TAB>encoder; the keys, in lower
    # case, name every format and are accepted in any case.
    $program --list-formats 2>/dev/null | while read -l line
        set -l fields (string split \t -- $line)
        set -q fields[3]; or continue
        printf '%s\t%s (id %s)\n' (string lower -- $fields[2]) (string replace -ra ' +' ' ' -- $fields[3]) $fields[1]
    end
end

complete -c pelorin-cli -s f -l format -x -a '(__pelorin_cli_formats)' -d 'Output format'
complete -c pelorin-cli -s q -l quality -x -a '9 8 7 6 5 4 3 2 1 100 320k 256k 192k 128k 96k 64k 12.2k' -d 'Quality 1..9 (9 best), 100 or a bit rate'
complete -c pelorin-cli -s r -l rate -x -a 'same 8000 11025 16000 22050 32000 44100 48000' -d 'Sample rate'
complete -c pelorin-cli -s c -l channels -x -a 'same 1 2 6' -d 'Number of channels'
complete -c pelorin-cli -s b -l bits -x -a 'same 8 16 24 32 108 116 124 132 1032 1064' -d 'Sample size code'
complete -c pelorin-cli -s v -l volume -x -a '10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180 190 200' -d 'Volume in percent'
complete -c pelorin-cli -s j -l jobs -x -a '0 1 2 3 4' -d 'Files converted at once (0: one per processor)'
complete -c pelorin-cli -s R -l recursive -d 'Convert the audio files in folders and subfolders'
complete -c pelorin-cli -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Write the outputs under this folder'
complete -c pelorin-cli -s u -l update -d 'Convert only what is new or changed'
complete -c pelorin-cli -l no-tags -d 'Carry only the container tags, no cover'
complete -c pelorin-cli -l files-from -r -F -d 'Convert the files named in this list too'
complete -c pelorin-cli -s 0 -l null -d 'The paths of the list end with NUL bytes'
complete -c pelorin-cli -s n -l dry-run -d 'Print each output path and command; change nothing'
complete -c pelorin-cli -l probe -d 'Print the media information of each file'
complete -c pelorin-cli -l json -d 'With --probe: print one JSON document'
complete -c pelorin-cli -l list-formats -d 'Print the formats'
complete -c pelorin-cli -l settings -d 'Start from the choices stored by the pelorin window'
complete -c pelorin-cli -s Q -l quiet -d 'Print no progress and no result lines'
complete -c pelorin-cli -s V -l verbose -d 'Also print the choices, each command and its time'
complete -c pelorin-cli -s h -l help -d 'Show the help'
complete -c pelorin-cli -l version -d 'Show the version'
