import { describe, expect, it } from 'vitest';
import { ConflictQueue, type ConflictAnswer } from '../../../ui/src/manage/conflictQueue';

function answerAll(queue: ConflictQueue, answers: ConflictAnswer[]) {
  for (const answer of answers) queue.answer(answer);
}

describe('one request', () => {
  it('an empty list ends at once and shows nothing', async () => {
    const queue = new ConflictQueue();
    await expect(queue.ask([])).resolves.toEqual({ overwrite: [], skip: [] });
    expect(queue.snapshot()).toBeUndefined();
  });

  it.each<[string, string[], ConflictAnswer[], unknown]>([
    [
      'Skip, Overwrite, Skip',
      ['a', 'b', 'c'],
      ['skip', 'overwrite', 'skip'],
      { overwrite: ['b'], skip: ['a', 'c'] },
    ],
    [
      'a repeated name, Overwrite then Skip',
      ['a', 'a'],
      ['overwrite', 'skip'],
      { overwrite: ['a'], skip: ['a'] },
    ],
    ['Cancel on the last name', ['a', 'b'], ['overwrite', 'cancel'], 'cancel'],
  ])('%s', async (_, names, answers, outcome) => {
    const queue = new ConflictQueue();
    const asked = queue.ask(names);
    answerAll(queue, answers);
    await expect(asked).resolves.toEqual(outcome);
    expect(queue.snapshot()).toBeUndefined();
  });

  it('shows each name in turn, a repeated one asked again', () => {
    const queue = new ConflictQueue();
    void queue.ask(['a.jpg', 'a.jpg', 'b.jpg']);
    const seen = [];
    for (let i = 0; i < 3; i++) {
      const state = queue.snapshot()!;
      seen.push([state.fileNames[state.index], state.index]);
      queue.answer('skip');
    }
    expect(seen).toEqual([
      ['a.jpg', 0],
      ['a.jpg', 1],
      ['b.jpg', 2],
    ]);
  });

  it('ignores answers while closed', () => {
    const queue = new ConflictQueue();
    let changes = 0;
    queue.subscribe(() => changes++);
    queue.answer('overwrite');
    queue.cancelAll();
    expect(changes).toBe(0);
  });
});

describe('two requests at once', () => {
  it('the second waits behind the first and gets only its own answers', async () => {
    const queue = new ConflictQueue();
    const exportAsked = queue.ask(['IMG_1.jpg']);
    const downloadAsked = queue.ask(['IMG_1.comment.txt', 'IMG_2.comment.txt']);
    expect(queue.snapshot()!.fileNames).toEqual(['IMG_1.jpg']);
    queue.answer('overwrite');
    await expect(exportAsked).resolves.toEqual({ overwrite: ['IMG_1.jpg'], skip: [] });
    expect(queue.snapshot()).toMatchObject({
      fileNames: ['IMG_1.comment.txt', 'IMG_2.comment.txt'],
      index: 0,
    });
    answerAll(queue, ['skip', 'overwrite']);
    await expect(downloadAsked).resolves.toEqual({
      overwrite: ['IMG_2.comment.txt'],
      skip: ['IMG_1.comment.txt'],
    });
  });

  it('a Cancel of the first opens the second', async () => {
    const queue = new ConflictQueue();
    const first = queue.ask(['a']);
    const second = queue.ask(['b']);
    queue.answer('cancel');
    await expect(first).resolves.toBe('cancel');
    queue.answer('skip');
    await expect(second).resolves.toEqual({ overwrite: [], skip: ['b'] });
  });

  it('cancelling all ends the request on view and those waiting, leaving none hung', async () => {
    const queue = new ConflictQueue();
    const first = queue.ask(['a']);
    const second = queue.ask(['b']);
    const third = queue.ask(['c']);
    queue.answer('skip'); // the first ends; the second is now on view, the third waits
    queue.cancelAll();
    await expect(Promise.all([first, second, third])).resolves.toEqual([
      { overwrite: [], skip: ['a'] },
      'cancel',
      'cancel',
    ]);
    expect(queue.snapshot()).toBeUndefined();
  });
});
