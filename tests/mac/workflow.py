#!/usr/bin/env python3
"""Reads the workflow that runs the library on real Macs (.github/workflows/macos.yml), which
cannot run here, as GitHub would parse it: YAML whose jobs each name a runner and steps; the Macs
of both architectures the library is built for; actions pinned to a major version; every matrix
value a step names defined; every file of the checkout that a step runs there; and the
cross-built bundles handed from the Linux job to the Mac one.

  workflow.py <workflow file> <checkout>
"""
import re
import sys

import yaml

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def main():
    path, checkout = sys.argv[1], sys.argv[2]
    with open(path) as f:
        workflow = yaml.safe_load(f)
    # YAML 1.1 reads the key "on" as true.
    triggers = workflow.get("on", workflow.get(True))
    if not triggers:
        fail("no events start the workflow")
    jobs = workflow.get("jobs") or {}
    if set(jobs) != {"cross-built", "mac"}:
        fail(f"jobs {sorted(jobs)}, expected cross-built and mac")
        return
    for name, job in jobs.items():
        if "runs-on" not in job or not job.get("steps"):
            fail(f"{name}: no runner or no steps")
        for step in job.get("steps", []):
            if "uses" in step and not re.fullmatch(r"[\w-]+/[\w-]+@v\d+", step["uses"]):
                fail(f"{name}: action {step['uses']} not pinned to a major version")
            if "uses" not in step and "run" not in step:
                fail(f"{name}: a step that neither uses an action nor runs a command")
            command = step.get("run", "")
            for file in re.findall(r"(?:^|\s)((?:scripts|tests|cmake|mac)/[\w./-]+\.\w+)", command):
                try:
                    open(f"{checkout}/{file}").close()
                except OSError:
                    fail(f"{name}: runs {file}, which the checkout does not have")
            for variable in re.findall(r"\$\{\{\s*matrix\.(\w+)\s*\}\}", command + str(job.get("runs-on"))):
                entries = job.get("strategy", {}).get("matrix", {}).get("include", [])
                if not entries or any(variable not in entry for entry in entries):
                    fail(f"{name}: names matrix.{variable}, which its matrix does not define")

    cross = jobs["cross-built"]
    if "bash scripts/build.sh mac" not in [s.get("run") for s in cross["steps"]]:
        fail("cross-built: does not build the Mac libraries with scripts/build.sh mac")
    uploads = [s for s in cross["steps"] if s.get("uses", "").startswith("actions/upload-artifact")]
    uploaded = uploads[0]["with"]["path"].split() if uploads else []
    for folder in ("ndll/Mac64/", "ndll/MacArm64/"):
        if folder not in uploaded:
            fail(f"cross-built: does not hand on {folder}")

    mac = jobs["mac"]
    if mac.get("needs") != "cross-built":
        fail("mac: does not wait for the cross-built libraries")
    entries = mac.get("strategy", {}).get("matrix", {}).get("include", [])
    if sorted(e.get("arch") for e in entries) != ["arm64", "x86_64"]:
        fail(f"mac: architectures {[e.get('arch') for e in entries]}, expected x86_64 and arm64")
    for entry in entries:
        if not str(entry.get("runner", "")).startswith("macos-"):
            fail(f"mac: {entry.get('arch')} on {entry.get('runner')}, not a macOS runner")
    downloads = [s for s in mac["steps"] if s.get("uses", "").startswith("actions/download-artifact")]
    if not downloads or downloads[0]["with"]["name"] != uploads[0]["with"]["name"]:
        fail("mac: does not take the cross-built libraries the other job hands on")
    print(f"{path}: jobs {', '.join(jobs)}; Macs {', '.join(e['runner'] for e in entries)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main() or (1 if failures else 0))
