import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import { layeringFaults } from './pageLayers';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../ui/src');

function pageSources(): Map<string, string> {
  const files = readdirSync(sourceDir, { recursive: true, encoding: 'utf8' })
    .filter((file) => /\.tsx?$/.test(file))
    .sort();
  return new Map(
    files.map((file) => [
      file.split(path.sep).join('/'),
      readFileSync(path.join(sourceDir, file), 'utf8'),
    ]),
  );
}

describe('the layers of the page', () => {
  test('no file of ui/src imports from above its own layer or from beside it', () => {
    const sources = pageSources();
    expect(sources.has('App.tsx')).toBe(true);
    expect(layeringFaults(sources)).toEqual([]);
  });

  test('an upward import, an import from beside, a part not listed and a way out are each named', () => {
    const sources = new Map([
      ['tasks/errors.ts', "import { t } from '../i18n';\nimport {\n  App,\n} from '../App';"],
      ['create/Card.tsx', "export { rows } from '../manage/virtualRows';\nimport './card.css';"],
      [
        'manage/useRows.ts',
        "const open = () => import('../App');\nimport { useState } from 'react';",
      ],
      ['extra/thing.ts', "import { App } from '../App';"],
      ['main.tsx', "import '../../tests/ui/support/setup';"],
    ]);
    expect(layeringFaults(sources)).toEqual([
      'tasks/errors.ts (tasks) imports ../App (App), which is not below it',
      'create/Card.tsx (create) imports ../manage/virtualRows (manage), which is not below it',
      'manage/useRows.ts (manage) imports ../App (App), which is not below it',
      'extra/thing.ts: extra is not a part of pageLayers',
      'main.tsx imports ../../tests/ui/support/setup, which is outside ui/src',
    ]);
  });
});
