#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Converts generated inputs with every choice the formats' option panels offer.

Every argument string the command builder makes (all list values crossed:
quality or bit rate, sample rate, channels, sample size; volume 100 and one
other value) for a set of generated inputs is run through our transcoder,
by pelorin-cli with the same choices, and through the ffmpeg tool. The
strings that fail are printed. Inputs without audio fail by design: for them
both must fail and pelorin-cli must leave its failure report.

  sweep.py --cli build/bin/pelorin-cli --enumerator build/bin/pelorin-sweep-enumerate
           [--sample N] [--seed S] [--jobs J] [--keep DIR] [--journal FILE]

--sample N runs N distinct strings picked evenly over the formats (the test
suite does this); without it every distinct string runs. Exit status 0 when
nothing failed that should have converted. --journal FILE appends every
finished run to FILE and skips the runs it already holds, so that the whole
sweep (hours on two cores) can be stopped and resumed.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import shutil
import json
import subprocess
import sys
import tempfile
import time

# name, ffmpeg arguments that make it (output appended), has audio
INPUTS = [
    ("mono8k", "-f lavfi -t 0.4 -i sine=f=440:r=8000 -c:a pcm_s16le", ".wav", True),
    ("mono22k", "-f lavfi -t 0.4 -i sine=f=440:r=22050 -c:a libmp3lame -b:a 48k", ".mp3", True),
    ("stereo44k", "-f lavfi -t 0.4 -i sine=f=440:r=44100 -ac 2 -c:a aac -b:a 128k", ".m4a", True),
    ("surround48k",
     "-f lavfi -t 0.4 -i aevalsrc=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.1*sin(60*2*PI*t)"
     "|sin(770*2*PI*t)|sin(880*2*PI*t):s=48000:c=5.1 -c:a ac3 -b:a 384k", ".ac3", True),
    ("mono96k", "-f lavfi -t 0.4 -i sine=f=440:r=96000 -c:a flac", ".flac", True),
    ("eightbit", "-f lavfi -t 0.4 -i sine=f=440:r=22050 -c:a pcm_u8", ".wav", True),
    ("twentyfour", "-f lavfi -t 0.4 -i sine=f=440:r=44100 -ac 2 -c:a pcm_s24le", ".wav", True),
    ("noaudio", "-f lavfi -t 0.4 -i testsrc=size=64x48:rate=5 -c:v mpeg4", ".avi", False),
]


def run(command, timeout=120, cwd=None):
    try:
        done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, done.stderr.decode(errors="replace")
    except subprocess.TimeoutExpired:
        return -1, "timed out"


def make_inputs(folder):
    paths = {}
    for name, recipe, extension, has_audio in INPUTS:
        path = os.path.join(folder, name + extension)
        code, error = run(["ffmpeg", "-nostdin", "-v", "error", "-y"] + recipe.split(" ") + [path])
        if code != 0:
            sys.exit("cannot make input %s: %s" % (name, error))
        paths[path] = (name, has_audio)
    return paths


def format_extensions(cli):
    listing = subprocess.run([cli, "--list-formats"], check=True, capture_output=True, text=True).stdout
    extensions = {}
    for line in listing.splitlines():
        fields = line.split("\t")
        extensions[fields[0]] = fields[3]
    return extensions


Choice = collections.namedtuple("Choice", "format quality rate channels bits volume")


def enumerate_strings(enumerator, inputs):
    """Distinct (input, string) -> the first choice that makes it; and the count of choices."""
    listing = subprocess.run([enumerator, "--volumes", "100,150"] + list(inputs), check=True,
                             capture_output=True, text=True).stdout
    distinct = {}
    choices = 0
    for line in listing.splitlines():
        fields = line.split("\t")
        choice = Choice(*fields[:6])
        choices += 1
        # The string alone does not name the container: the format's
        # extension does, so the format is part of what is distinct.
        key = (fields[6], choice.format, fields[7])
        distinct.setdefault(key, choice)
    return distinct, choices


def cli_options(choice):
    options = ["-f", choice.format]
    for flag, value in (("-q", choice.quality), ("-r", choice.rate), ("-c", choice.channels),
                        ("-b", choice.bits), ("-v", choice.volume)):
        if value != "-":
            options += [flag, value if value != "0" else "same"]
    return options


def nonempty(path):
    return os.path.isfile(path) and os.path.getsize(path) > 0


def run_ours(cli, work, index, choice, inputs, extension):
    """pelorin-cli with the choice on hard links of the inputs; result per input."""
    folder = os.path.join(work, "ours-%d" % index)
    os.mkdir(folder)
    links = []
    for path in inputs:
        link = os.path.join(folder, os.path.basename(path))
        os.link(path, link)
        links.append(link)
    code, error = run([cli, "--quiet"] + cli_options(choice) + links, cwd=folder)
    results = {}
    names = os.listdir(folder)
    for path, link in zip(inputs, links):
        title = os.path.splitext(os.path.basename(link))[0]
        outputs = [n for n in names if n.startswith(title) and n.endswith(extension)
                   and n != os.path.basename(link)]
        reported = False
        if "_error.txt" in names:
            with open(os.path.join(folder, "_error.txt"), encoding="utf-8", errors="replace") as report:
                reported = os.path.basename(link) in report.read()
        converted = any(nonempty(os.path.join(folder, n)) for n in outputs)
        results[path] = (converted, reported, error.strip()[-300:] if not converted else "")
    shutil.rmtree(folder, ignore_errors=True)
    return results


def tool_encoders():
    listing = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True, text=True).stdout
    names = set()
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) >= 2 and len(fields[0]) == 6 and fields[0][0] == "A":
            names.add(fields[1])
    return names


def encoder_of(text):
    tokens = text.split(" ")
    return tokens[tokens.index("-acodec") + 1] if "-acodec" in tokens else None


def run_tool(work, index, text, extension):
    output = os.path.join(work, "tool-%d%s" % (index, extension))
    tokens = text.split(" ")
    tokens = ["ffmpeg", "-nostdin", "-v", "error"] + [output if t == "OUTPUT" else t for t in tokens[1:]]
    code, error = run(tokens)
    converted = code == 0 and nonempty(output)
    if os.path.exists(output):
        os.remove(output)
    return converted, error.strip().splitlines()[-1:] if not converted else []


def timed_out(kind, result):
    if kind == "ours":
        return any(why == "timed out" for _, _, why in result.values())
    return result[1] == ["timed out"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--enumerator", required=True)
    parser.add_argument("--sample", type=int, default=0)
    parser.add_argument("--seed", type=int, default=13)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--no-tool", action="store_true", help="run our transcoder only")
    parser.add_argument("--keep", help="work in this folder and keep it")
    parser.add_argument("--journal", help="append finished runs here; skip those it holds")
    args = parser.parse_args()
    args.cli = os.path.abspath(args.cli)
    args.enumerator = os.path.abspath(args.enumerator)
    have_tool = not args.no_tool and shutil.which("ffmpeg") is not None
    if shutil.which("ffmpeg") is None:
        print("sweep: no ffmpeg tool to make the inputs; skipped")
        return 0

    started = time.time()
    work = args.keep or tempfile.mkdtemp(prefix="pelorin-sweep-")
    os.makedirs(work, exist_ok=True)
    try:
        inputs = make_inputs(work)
        extensions = format_extensions(args.cli)
        distinct, choices = enumerate_strings(args.enumerator, inputs)
        keys = sorted(distinct)
        if args.sample and args.sample < len(keys):
            rng = random.Random(args.seed)
            by_format = collections.defaultdict(list)
            for key in keys:
                by_format[key[1]].append(key)
            for group in by_format.values():
                rng.shuffle(group)
            picked = []
            while len(picked) < args.sample:
                for group in by_format.values():
                    if group and len(picked) < args.sample:
                        picked.append(group.pop())
            # Inputs without audio fail by design; a few show that they still do.
            silent = [key for key in keys if not inputs[key[0]][1]]
            picked += [key for key in rng.sample(silent, min(4, len(silent))) if key not in picked]
            keys = picked
        else:
            # A run cut short is still a fair sample.
            random.Random(args.seed).shuffle(keys)
        print("sweep: %d choices x %d inputs give %d distinct strings; running %d" %
              (choices // len(inputs), len(inputs), len(distinct), len(keys)), flush=True)

        # Our transcoder: one pelorin-cli run per choice, on the inputs whose
        # string that choice is the first to make.
        by_choice = collections.defaultdict(list)
        for key in keys:
            by_choice[distinct[key]].append(key[0])
        ours = {}
        tool = {}
        by_name = {name: path for path, (name, _) in inputs.items()}

        def named(key):
            return [inputs[key[0]][0], key[1], key[2].replace(key[0], inputs[key[0]][0])]

        journal = None
        if args.journal:
            # Inputs are made afresh in each work folder: the journal names
            # them, never their paths.
            done_tool = {}
            if os.path.exists(args.journal):
                with open(args.journal, encoding="utf-8") as old:
                    for line in old:
                        try:
                            entry = json.loads(line)
                        except ValueError:
                            continue  # the line a stopped run was writing
                        if "ours" in entry:
                            choice = Choice(*entry["ours"])
                            for name, result in entry["results"].items():
                                ours[(by_name[name], choice)] = tuple(result)
                        else:
                            done_tool[tuple(entry["tool"])] = (entry["result"][0], entry["result"][1])
            for key in keys:
                if tuple(named(key)) in done_tool:
                    tool[key] = done_tool[tuple(named(key))]
            journal = open(args.journal, "a", encoding="utf-8")
            print("sweep: the journal holds %d of our runs and %d of the tool's" %
                  (len(ours), len(tool)), flush=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = {}
            encoders = tool_encoders() if have_tool else set()
            submitted = set()
            # In the order of the keys, so that a run cut short has done a
            # fair sample of both.
            for index, key in enumerate(keys):
                choice = distinct[key]
                if choice not in submitted and not all((path, choice) in ours for path in by_choice[choice]):
                    submitted.add(choice)
                    future = pool.submit(run_ours, args.cli, work, index, choice, by_choice[choice],
                                         extensions[choice.format])
                    futures[future] = ("ours", choice)
                encoder = encoder_of(key[2])
                if have_tool and (encoder is None or encoder in encoders) and key not in tool:
                    # Else the tool cannot encode it: ours alone decides.
                    future = pool.submit(run_tool, work, index, key[2], extensions[key[1]])
                    futures[future] = ("tool", key)
            finished = 0
            for future in concurrent.futures.as_completed(futures):
                kind, what = futures[future]
                # A run that timed out proves nothing either way (a paused
                # sweep times out what it was running): a resumed sweep runs
                # it again.
                if journal and not timed_out(kind, future.result()):
                    if kind == "ours":
                        entry = {"ours": list(what),
                                 "results": {inputs[path][0]: list(r) for path, r in future.result().items()}}
                    else:
                        entry = {"tool": named(what), "result": list(future.result())}
                    journal.write(json.dumps(entry) + "\n")
                    journal.flush()
                if kind == "ours":
                    for path, result in future.result().items():
                        ours[(path, what)] = result
                        if not result[0] and inputs[path][1]:
                            print("ours failed: %s on %s: %s" % (" ".join(cli_options(what)), inputs[path][0],
                                                                  result[2]), flush=True)
                else:
                    tool[what] = future.result()
                    if not tool[what][0] and inputs[what[0]][1]:
                        print("tool failed: %s: %s" % (what[2], tool[what][1]), flush=True)
                finished += 1
                if finished % 500 == 0:
                    print("sweep: %d of %d runs done (%.0f s)" % (finished, len(futures), time.time() - started),
                          flush=True)

        failures = 0
        expected = 0
        for key in keys:
            path, format_id, text = key
            choice = distinct[key]
            name, has_audio = inputs[path]
            converted, reported, why = ours[(path, choice)]
            tool_converted, tool_why = tool.get(key, (None, []))
            shown = "%s  [%s: %s]" % (text.replace(path, name), name, " ".join(cli_options(choice)))
            if not has_audio:
                if converted or not reported or tool_converted:
                    failures += 1
                    print("NO-AUDIO INPUT CONVERTED OR UNREPORTED: %s (ours %s, report %s, tool %s)" %
                          (shown, converted, reported, tool_converted))
                else:
                    expected += 1
                continue
            if not converted or tool_converted is False:
                failures += 1
                print("FAILED (ours: %s, ffmpeg tool: %s): %s" %
                      ("ok" if converted else "failed", {True: "ok", False: "failed", None: "not run"}[tool_converted],
                       shown))
                if tool_why:
                    print("    ffmpeg tool: %s" % tool_why[0])
        print("sweep: %d strings run, %d failed, %d without audio failed as they must (%.0f s)" %
              (len(keys), failures, expected, time.time() - started))
        return 1 if failures else 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
