#!/usr/bin/env bash
# The main job: for now the scraper arrives with the scrape run.
set -euo pipefail
echo "The main job (the scrape run against a local mirror of the polling site) arrives with the scrape run."
