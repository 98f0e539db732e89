import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/src/i18n';
import { formatError, isAppError } from '../../../ui/src/shell/errors';
import { isolated } from '../support/isolated';

const message = (value: unknown) => formatError(translate, value);

describe('isAppError', () => {
  test.each([
    [{ code: 'copyFailed' }, true],
    [{ code: 'unauthorized', extra: 1 }, true],
    [{ code: 'CopyFailed' }, false],
    [{ code: 'copyFailed ' }, false],
    [{ code: 7 }, false],
    [{}, false],
    [null, false],
    ['copyFailed', false],
  ])('%j → %s', (value, expected) => {
    expect(isAppError(value)).toBe(expected);
  });
});

describe('formatError', () => {
  const cyclic: Record<string, unknown> = { code: 'nope' };
  cyclic.self = cyclic;

  test.each([
    [
      'an error with its members',
      { code: 'copyFailed', fileName: 'a.jpg', detail: 'disk full' },
      `Failed to copy ${isolated('a.jpg')} (${isolated('disk full')})`,
    ],
    ['a code without members', { code: 'unauthorized' }, 'Invalid or missing API key'],
    [
      'markup and braces kept as written',
      { code: 'notADirectory', path: '<b>{{detail}}</b>' },
      `${isolated('<b>{{detail}}</b>')} is not a valid folder`,
    ],
    [
      'a member the error lacks stays a placeholder',
      { code: 'copyFailed', fileName: 'a.jpg' },
      `Failed to copy ${isolated('a.jpg')} ({{detail}})`,
    ],
    [
      'an unknown code',
      { code: 'somethingNew', detail: 'x' },
      `Unexpected error: ${isolated('{"code":"somethingNew","detail":"x"}')}`,
    ],
    ['a code that is a number', { code: 3 }, `Unexpected error: ${isolated('{"code":3}')}`],
    [
      'a refusal text of the shell',
      'invalid args `count` for command `x`: bad',
      `Unexpected error: ${isolated('invalid args `count` for command `x`: bad')}`,
    ],
    [
      'an error raised in the page',
      new Error('the window shell is not available'),
      `Unexpected error: ${isolated('the window shell is not available')}`,
    ],
    ['a number', 42, `Unexpected error: ${isolated('42')}`],
    ['null', null, `Unexpected error: ${isolated('null')}`],
    ['undefined', undefined, `Unexpected error: ${isolated('undefined')}`],
    ['a cyclic structure', cyclic, `Unexpected error: ${isolated('[object Object]')}`],
    ['a big integer', 10n, `Unexpected error: ${isolated('10')}`],
  ])('%s', (_, value, expected) => {
    expect(message(value)).toBe(expected);
  });

  test('a value without prototype whose JSON cannot be made still gives a message', () => {
    const bare = Object.create(null) as Record<string, unknown>;
    bare.self = bare;
    expect(message(bare)).toBe(`Unexpected error: ${isolated('[object Object]')}`);
  });
});
