// The test host started directly (not by the driver), so that its exit status and
// standard error can be seen, with a WebDriver session attached to it.
import { spawn } from 'node:child_process';

import {
  Driver,
  eventually,
  freePort,
  hostBinary,
  loadedMachineWaitMs,
  removeFolders,
  userEnvironment,
  userFolders,
} from './webdriver.mjs';

export function start(binary, env) {
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => (child.stderrText += chunk));
  child.stdout.resume();
  child.ended = new Promise((resolve) =>
    child.once('exit', (code, signal) => resolve({ code, signal })),
  );
  return child;
}

// The child's exit, or null (and the child killed) when it has not ended in the shared wait.
// The wait's timer goes with the exit, so it does not keep the test file running after it.
export async function endedWithin(child) {
  let timer;
  const waited = new Promise(
    (resolve) => (timer = setTimeout(() => resolve(null), loadedMachineWaitMs)),
  );
  const outcome = await Promise.race([child.ended, waited]);
  clearTimeout(timer);
  if (!outcome) child.kill('SIGKILL');
  return outcome;
}

// Starts the host itself (not through the driver, so that its exit status can be seen) and
// attaches a session once its page is up.
export async function startHostWithSession(t, folders = userFolders()) {
  const env = userEnvironment(folders);
  const inspector = `127.0.0.1:${await freePort()}`;
  const app = start(hostBinary, { ...env, WEBKIT_INSPECTOR_SERVER: inspector });
  t.after(() => app.kill('SIGKILL'));
  const driver = await Driver.start({ env, args: [`--target=${inspector}`] });
  t.after(() => driver.stop());
  t.after(() => removeFolders(folders)); // a second removal finds nothing

  const session = await eventually(
    () => driver.newSession({}).catch(() => null),
    'a session on the running host',
  );
  await eventually(() => session.run(() => document.readyState === 'complete'), 'the page');
  return { app, session };
}
