#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Kubernetes manifests of docs/kubernetes read as YAML, as kubectl reads
# them: the parts an Indexed Job whose pods take their part from
# JOB_COMPLETION_INDEX, the join a Job of one pod, both on the films' volume.
# Usage: kubernetes_manifests.sh DIRECTORY
python3 -c 'import yaml' 2>/dev/null || { echo "SKIP: python3 with yaml is not installed"; exit 77; }
exec python3 - "$1" <<'PY'
import sys, yaml
directory = sys.argv[1]
def one(name):
    with open(f"{directory}/{name}") as f:
        documents = [d for d in yaml.safe_load_all(f) if d]
    assert len(documents) == 1, f"{name}: {len(documents)} documents"
    return documents[0]
volume = one("films-volume.yaml")
assert volume["kind"] == "PersistentVolumeClaim" and "ReadWriteMany" in volume["spec"]["accessModes"]
claim = volume["metadata"]["name"]
for name, indexed, needs in (("film-parts.yaml", True, "--part \"$JOB_COMPLETION_INDEX/"),
                             ("film-join.yaml", False, "--join ")):
    job = one(name)
    assert job["apiVersion"] == "batch/v1" and job["kind"] == "Job", name
    spec = job["spec"]
    assert (spec.get("completionMode") == "Indexed") == indexed, name
    pod = spec["template"]["spec"]
    assert pod["restartPolicy"] == "Never", name
    command = " ".join(pod["containers"][0]["command"] + pod["containers"][0]["args"])
    assert needs in command, f"{name}: {command}"
    assert pod["volumes"][0]["persistentVolumeClaim"]["claimName"] == claim, name
    if indexed:
        assert f'/{spec["completions"]}"' in command, f"{name}: parts and completions differ"
print("the manifests read as Kubernetes reads them")
PY
