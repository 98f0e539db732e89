// Nothing the page stored is lost when the window closes at once after storing it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { endedWithin, startHostWithSession } from './host-process.mjs';
import {
  buildDir,
  loadedMachineWaitMs,
  openWindow,
  removeFolders,
  userFolders,
} from './webdriver.mjs';

const run = promisify(execFile);

test('what the page stores just before the window closes is there at the next start', async (t) => {
  const folders = userFolders();
  t.after(() => removeFolders(folders));
  for (const closing of ['page', 'desktop']) {
    const { app, session } = await startHostWithSession(t, folders);
    await session.run((closing) => {
      localStorage.setItem('varaza:closedAt', closing);
      // In the same turn: the window goes before any timer of the storage has run.
      if (closing === 'page') setTimeout(() => window.close());
    }, closing);
    if (closing === 'desktop') {
      await run(path.join(buildDir, 'varaza-test-close-window'), ['Varaza'], {
        timeout: loadedMachineWaitMs,
      });
    }
    assert.deepEqual(await endedWithin(app), { code: 0, signal: null }, closing);

    const next = await openWindow({ folders });
    const kept = await next.session.run(() => localStorage.getItem('varaza:closedAt'));
    await next.session.closeWindow();
    await next.driver.stop();
    assert.equal(kept, closing);
  }
});
