import { afterEach, beforeEach, expect, test } from 'vitest';
import { chooseFolder } from '../../../ui/src/shell/choosePath';
import { installShellStub, Refusal, type ShellStub } from '../support/shellStub';

let shell: ShellStub;
beforeEach(() => {
  shell = installShellStub();
});
afterEach(() => shell.uninstall());

test.each([
  ['a chosen folder', () => '/photos/porto', '/photos/porto'],
  ['a cancel', () => null, null],
  ['an answer that is no path', () => ['/photos/porto'], null],
  [
    'a failed dialog',
    () => {
      throw new Refusal('dialog failed');
    },
    null,
  ],
])('%s gives %j', async (_case, answer, chosen) => {
  shell.on('plugin:dialog|open', answer);
  await expect(chooseFolder('/photos')).resolves.toBe(chosen);
});

test('the dialog opens at the given folder, and where the system chooses without one', async () => {
  shell.on('plugin:dialog|open', () => null);
  await chooseFolder('/photos');
  await chooseFolder(null);
  await chooseFolder(undefined);
  expect(shell.callsOf('plugin:dialog|open').map((call) => call.args)).toEqual([
    { options: { directory: true, multiple: false, defaultPath: '/photos' } },
    { options: { directory: true, multiple: false } },
    { options: { directory: true, multiple: false } },
  ]);
});
