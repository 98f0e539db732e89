import { describe, expect, it } from 'vitest';
import {
  initialSelectionsCard,
  reduceSelectionsCard,
  resetSelectionsCard,
  type CardAction,
  type SelectionsCardState,
} from '../../../ui/src/manage/selectionsCardState';
import { photo } from './fixtures';

const worked: SelectionsCardState = {
  activeGallery: {
    id: 'g1',
    name: 'Lisbon',
    shareLink: 'https://g.example/g/t',
    originalsFolder: '/raw',
  },
  selectedPhotos: [photo('a.jpg')],
  selectionsFailure: { error: 'stale' },
  annotatedPhotos: [photo('a.jpg', { text: 'x' })],
  annotatedFailure: { error: undefined },
  exportFolder: '/out',
  includeAnnotations: false,
  exportBusy: true,
  annotationBusy: true,
  generation: 4,
  exportCommand: 'current',
  annotationCommand: 'none',
};

describe('the reset', () => {
  it('clears the working state and keeps the active gallery', () => {
    expect(reduceSelectionsCard(worked, { type: 'reset' })).toEqual({
      ...initialSelectionsCard,
      activeGallery: worked.activeGallery,
      generation: 5,
      // The export's command still writes: it stays in flight, no longer the card's own run.
      exportCommand: 'abandoned',
    });
  });

  it('marks an abandoned run only while its command is in flight', () => {
    const steps: CardAction[] = [
      { type: 'commandCalled', kind: 'annotation' },
      { type: 'reset' },
      { type: 'commandCalled', kind: 'export' },
      { type: 'commandAnswered', kind: 'annotation' },
    ];
    const states = [];
    let card = initialSelectionsCard;
    for (const step of steps) {
      card = reduceSelectionsCard(card, step);
      states.push([card.exportCommand, card.annotationCommand]);
    }
    expect(states).toEqual([
      ['none', 'current'],
      ['none', 'abandoned'],
      ['current', 'abandoned'],
      ['current', 'none'],
    ]);
  });

  it('touches the card, both runners, the log and the prompt once each', () => {
    const done: string[] = [];
    resetSelectionsCard({
      dispatch: (action) => done.push(action.type),
      exportRunner: { reset: () => done.push('exportRunner') },
      annotationRunner: { reset: () => done.push('annotationRunner') },
      selectionLog: { clear: () => done.push('log') },
      conflicts: { cancelAll: () => done.push('prompt') },
    });
    expect(done).toEqual(['reset', 'exportRunner', 'annotationRunner', 'log', 'prompt']);
  });
});

it('a refresh asks again keeping the list on view, its error cleared', () => {
  let card = reduceSelectionsCard(worked, { type: 'selectionsAsked' });
  card = reduceSelectionsCard(card, { type: 'annotatedAsked' });
  expect(card.selectedPhotos).toBe(worked.selectedPhotos);
  expect(card.annotatedPhotos).toBe(worked.annotatedPhotos);
  expect(card.selectionsFailure).toBeUndefined();
  expect(card.annotatedFailure).toBeUndefined();
});
