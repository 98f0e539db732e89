import { expect, test } from 'vitest';
import { canPublish, type PublishReadiness } from '../../../ui/src/create/publishRule';

const ready: PublishReadiness = {
  sourceFolder: '/photos',
  listingPending: false,
  photoCount: 3,
  preset: {
    content: { kind: 'text', text: '© Ana' },
    position: 'bottomRight',
    opacity: 0.7,
    scale: 0.2,
    margin: 0.03,
    maxDimension: 1600,
  },
  galleryName: 'Alice & Bob',
  apiKey: 'key',
  publishRunning: false,
};

test.each([
  { case: 'everything in place', change: {}, enabled: true },
  { case: 'no folder chosen', change: { sourceFolder: null }, enabled: false },
  { case: 'the listing found no photo', change: { photoCount: 0 }, enabled: false },
  {
    case: 'the listing of the folder still in flight',
    change: { listingPending: true },
    enabled: false,
  },
  { case: 'no valid watermark', change: { preset: null }, enabled: false },
  { case: 'a blank gallery name', change: { galleryName: ' \t ' }, enabled: false },
  { case: 'a name with blanks around it', change: { galleryName: ' G ' }, enabled: true },
  { case: 'a blank API key', change: { apiKey: '  ' }, enabled: false },
  { case: 'a publish running', change: { publishRunning: true }, enabled: false },
])('$case: Publish enabled is $enabled', ({ change, enabled }) => {
  expect(canPublish({ ...ready, ...change })).toBe(enabled);
});
