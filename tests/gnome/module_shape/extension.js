export {Extension} from './stand_ins.js';
