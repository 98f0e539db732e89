// Writes dist/licenses-block.html, the licences of everything compiled into this build: the
// npm packages bundled into the page's script, the native libraries the executable links or
// embeds, and its two embedded assets. Run by `npm run build` after the page build.
//
// What the executable carries is written by the native build's configuration into
// <build>/license-inputs.json; VARAZA_LICENSE_INPUTS names another file, else the project's
// build/ folder is used. Any licence that cannot be found fails the build.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { debianPackages } from './licenses/debian.mjs';
import { readFontNames } from './licenses/font.mjs';
import { renderFragment } from './licenses/fragment.mjs';
import { bundledModuleIds, bundledPackages } from './licenses/npm.mjs';

/** @typedef {import('./licenses/fragment.mjs').Asset} Asset */

/** @param {string} fontFile */
function fontAsset(fontFile) {
  const names = readFontNames(fontFile);
  const fullName = names.get(4);
  const licence = names.get(13);
  if (!fullName || !licence) throw new Error(`${fontFile} names no font or no licence`);
  return {
    name: fullName,
    version: '',
    license: 'Bitstream-Vera',
    embedding: `Embedded in the executable as the watermark font, from ${path.basename(fontFile)}.`,
    text: [names.get(0), licence].filter(Boolean).join('\n\n'),
  };
}

/** The model's licence lies beside it: "<stem>.LICENSE.txt". @param {string} modelFile */
function faceModelAsset(modelFile) {
  const stem = path.basename(modelFile).replace(/\.bin$/, '');
  const licenceFile = path.join(path.dirname(modelFile), `${stem}.LICENSE.txt`);
  if (!existsSync(licenceFile))
    throw new Error(`the face model's licence ${licenceFile} is missing`);
  const [, name = stem, version = ''] = /^(.*)_(v[\d.]+)$/.exec(stem) ?? [];
  return {
    name,
    version,
    license: 'BSD-2-Clause',
    embedding: `Embedded in the executable as the face-detection model, from ${path.basename(modelFile)}.`,
    text: readFileSync(licenceFile, 'utf8'),
  };
}

/**
 * @param {{ projectDir: string, inputsFile: string }} where
 * @returns {Promise<string>} the fragment
 */
export async function buildLicensesBlock({ projectDir, inputsFile }) {
  if (!existsSync(inputsFile)) {
    throw new Error(
      `${inputsFile} is missing: configure the native build (cmake) first, ` +
        'or name the file in VARAZA_LICENSE_INPUTS',
    );
  }
  const inputs = JSON.parse(readFileSync(inputsFile, 'utf8'));
  const packages = [
    ...bundledPackages(await bundledModuleIds(projectDir), projectDir),
    ...debianPackages(inputs.files),
  ];
  return renderFragment({
    packages,
    assets: [fontAsset(inputs.font), faceModelAsset(inputs.faceModel)],
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const projectDir = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
  const inputsFile =
    process.env.VARAZA_LICENSE_INPUTS ??
    path.join(projectDir, '..', 'build', 'license-inputs.json');
  try {
    const fragment = await buildLicensesBlock({ projectDir, inputsFile });
    writeFileSync(path.join(projectDir, 'dist', 'licenses-block.html'), fragment);
  } catch (error) {
    console.error(`licenses-block: ${error instanceof Error ? error.message : error}`);
    process.exit(1);
  }
}
